/*
 * Splits the suggested name once, then builds numbered candidates from the parts and offers them
 * to the creator until one is created or refused. Lengths are counted in bytes throughout.
 */
#include "download/target_path.h"

namespace {

struct TargetName {
  std::string base;
  std::string extension;
  // Tells "name." from "name": both have an empty extension, but the first keeps its dot.
  bool hasExtension = false;
};

TargetName SplitTargetName(const std::string& suggestedName) {
  const std::size_t separator = suggestedName.find_last_of("/\\");
  std::string name =
      separator == std::string::npos ? suggestedName : suggestedName.substr(separator + 1);
  for (char& unit : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(unit);
    if (byte < 0x20 || byte == 0x7F) unit = '_';
  }
  TargetName parts;
  // The last dot counts: "a.tar.gz" splits into "a.tar" and "gz".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.find(' ', dot + 1) == std::string::npos) {
    parts.base = name.substr(0, dot);
    parts.extension = name.substr(dot + 1);
    parts.hasExtension = true;
  } else {
    parts.base = std::move(name);
  }
  return parts;
}

// The first bytes of `text`, at most `length` of them, ending on a whole UTF-8 character.
std::string CutToLength(const std::string& text, std::size_t length) {
  if (text.size() <= length) return text;
  // Steps back over continuation bytes: "aé" has three bytes, and cut to two it gives "a".
  std::size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The final component of try `number`, shortened to what a file system takes.
std::string BuildCandidateName(const TargetName& name, unsigned long long number) {
  const std::string numberPart = number > 0 ? " (" + std::to_string(number) + ")" : "";
  // For " (12)", 250 - 5 leaves 245 bytes; ".txt" then leaves 241 for the base.
  const std::size_t room = MAX_NAME_BYTES - numberPart.size();
  const std::string extension =
      name.hasExtension ? CutToLength("." + name.extension, room) : std::string();
  return CutToLength(name.base, room - extension.size()) + numberPart + extension;
}

}  // namespace

std::string ChooseTargetPath(const std::string& folder, const std::string& suggestedName,
                             const CandidateCreator& create) {
  const TargetName name = SplitTargetName(suggestedName);
  for (unsigned long long number = 0;; ++number) {
    const std::string candidate = BuildCandidateName(name, number);
    // An empty name is skipped at try 0 and becomes " (1)" at try 1.
    if (candidate.empty() || candidate == "." || candidate == "..") continue;
    const std::string path = folder + "/" + candidate;
    switch (create(path)) {
      case CandidateResult::CREATED:
        return path;
      case CandidateResult::TAKEN:
        break;
      case CandidateResult::REFUSED:
        return std::string();
    }
  }
}
