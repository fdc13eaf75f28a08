#pragma once

// A child process of the engine GUI tests: it starts the engine with engine-wide settings from
// its arguments, loads one address in a browser and reports what it saw on standard output, one
// "key:value" line each ("TITLE:", "STATUS:", "ERROR:").
//
// Arguments: --child=load --url=<address> and any of --cache-path, --user-agent,
// --product-version, --locale, --log-file, --log-severity (a number), --proxy-type
// (direct|named|pac) with --proxy-config.

namespace engine_gui {

// Runs the child and returns its exit status: 0 once the load ended or failed, 1 otherwise.
int RunChildScenario(int argc, char** argv);

}  // namespace engine_gui
