// A library under the module's name that exports no engine table.
extern "C" __declspec(dllexport) int velk_not_an_engine() {
  return 0;
}
