#include "download/target_path.h"

#include <array>
#include <string_view>

namespace {

struct TargetName {
  std::string base;
  std::string extension;
  // Tells "name." from "name": both have an empty extension, but the first keeps its dot.
  bool hasExtension = false;
};

bool ForbiddenOnWindows(char unit) {
  return std::string_view("<>:\"|?*").find(unit) != std::string_view::npos;
}

// Removes the dots and spaces at the end of `text`, which Windows drops from a name.
void DropTrailingDotsAndSpaces(std::string& text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
}

TargetName SplitTargetName(const std::string& suggestedName, platform::NameRules rules) {
  const std::size_t separator = suggestedName.find_last_of("/\\");
  std::string name =
      separator == std::string::npos ? suggestedName : suggestedName.substr(separator + 1);
  const bool windows = rules == platform::NameRules::WINDOWS;
  for (char& unit : name) {
    const auto byte = static_cast<unsigned char>(unit);
    if (byte < 0x20 || byte == 0x7F || (windows && ForbiddenOnWindows(unit))) unit = '_';
  }
  if (windows) DropTrailingDotsAndSpaces(name);
  TargetName parts;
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

// The number of UTF-16 units of UTF-8 `text`: two for a four-byte character, one for any other.
std::size_t Utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (const char unit : text) {
    const auto byte = static_cast<unsigned char>(unit);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The first bytes of `text`, at most `length` of them, ending on a whole UTF-8 character.
std::string CutToLength(const std::string& text, std::size_t length) {
  if (text.size() <= length) return text;
  // Steps back over continuation bytes: "aé" has three bytes, and cut to two it gives "a".
  std::size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The first whole UTF-8 characters of `text` that take at most `units` UTF-16 units.
std::string CutToUnits(const std::string& text, std::size_t units) {
  std::string cut = text;
  while (Utf16Units(cut) > units) cut = CutToLength(cut, cut.size() - 1);
  return cut;
}

// True when `stem`, compared without case, names a Windows device.
bool IsDeviceName(std::string_view stem) {
  static constexpr std::array<std::string_view, 4> PLAIN = {"CON", "PRN", "AUX", "NUL"};
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  std::string name;
  for (const char c : stem) name.push_back(upper(c));
  for (const std::string_view device : PLAIN) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

// A name that Windows would take for a device gets "_" after the device's name: the part before
// the first dot, less the spaces at its end, is what Windows compares.
std::string AvoidDeviceName(std::string candidate) {
  std::size_t stemEnd = candidate.find('.');
  if (stemEnd == std::string::npos) stemEnd = candidate.size();
  while (stemEnd > 0 && candidate[stemEnd - 1] == ' ') --stemEnd;
  if (IsDeviceName(std::string_view(candidate).substr(0, stemEnd))) candidate.insert(stemEnd, "_");
  return candidate;
}

// The final component of try `number`, shortened to what a file system takes: at most
// MAX_NAME_BYTES bytes, and under Windows' rules at most `units` UTF-16 units.
std::string BuildCandidateName(const TargetName& name, unsigned long long number,
                               platform::NameRules rules, std::size_t units) {
  const std::string numberPart = number > 0 ? " (" + std::to_string(number) + ")" : "";
  const std::size_t room = MAX_NAME_BYTES - numberPart.size();
  std::string extension =
      name.hasExtension ? CutToLength("." + name.extension, room) : std::string();
  std::string base = CutToLength(name.base, room - extension.size());
  if (rules != platform::NameRules::WINDOWS) return base + numberPart + extension;
  const std::size_t numberUnits = numberPart.size();
  if (numberUnits > units) return std::string();
  extension = CutToUnits(extension, units - numberUnits);
  base = CutToUnits(base, units - numberUnits - Utf16Units(extension));
  std::string candidate = base + numberPart + extension;
  DropTrailingDotsAndSpaces(candidate);
  return AvoidDeviceName(std::move(candidate));
}

}  // namespace

std::string ChooseTargetPath(const std::string& folder, const std::string& suggestedName,
                             const CandidateCreator& create, platform::NameRules rules) {
  const TargetName name = SplitTargetName(suggestedName, rules);
  // Under Windows' rules the companion's whole path must stay within MAX_PATH_UNITS, so the
  // folder leaves the name what it does not take itself; a name of no unit cannot be made.
  const std::size_t taken = Utf16Units(folder) + 1 + std::char_traits<char>::length(PART_SUFFIX);
  std::size_t units = FILE_SYSTEM_NAME_BYTES;
  if (rules == platform::NameRules::WINDOWS) {
    if (taken >= platform::MAX_PATH_UNITS) return std::string();
    units = platform::MAX_PATH_UNITS - taken;
  }
  // A name cut to fit can end in what looks like a number of its own ("... (1)"), and then the
  // unnumbered try and a numbered one are the same name. Numbered tries never repeat each other
  // (each ends in its own number and the same extension), so only the first needs remembering.
  std::string unnumbered;
  for (unsigned long long number = 0;; ++number) {
    const std::string candidate = BuildCandidateName(name, number, rules, units);
    // Past the first try a name is empty only when its number leaves no room under Windows'
    // rules; every later number is as long or longer, so the rule ends there.
    if (candidate.empty() && number > 0) return std::string();
    if (candidate.empty() || candidate == "." || candidate == "..") continue;
    if (number == 0) {
      unnumbered = candidate;
    } else if (candidate == unnumbered) {
      continue;
    }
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
