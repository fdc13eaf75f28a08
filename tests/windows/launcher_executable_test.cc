// What velk-launcher.exe carries for Windows itself, read from the built file under Wine: the GUI
// subsystem, no MinGW runtime DLL among its imports, exported symbols for the engine module, the
// manifest, the icons at every size, and the version information.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The executable, found from this test program's folder (tests/windows/ of the build).
fs::path Launcher() {
  // The call returns the length without the terminator, so the resize trims the buffer to the path
  // itself and no trailing zeros reach fs::path.
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  // The first parent_path drops the program's file name, the next two climb out of windows and
  // tests to the top of the build, where launcher sits beside tests. Moving this test to another
  // depth breaks the count.
  return fs::path(self).parent_path().parent_path().parent_path() / L"launcher" /
         L"velk-launcher.exe";
}

// A file that cannot be opened gives an empty vector rather than an error; PeFile then leaves its
// headers null, and the test's first assertion reports it.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

// The executable's file, with its PE headers and a way from a relative virtual address to the
// file's bytes.
class PeFile {
 public:
  // Each early return leaves nt_ null, which is how a caller learns that the file is not usable.
  // The sizes are checked before the headers are read through casts. nt_ points into bytes_, so
  // bytes_ must not change once it is set.
  explicit PeFile(const fs::path& path) : bytes_(ReadBytes(path)) {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes_.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE ||
        bytes_.size() < dos->e_lfanew + sizeof(IMAGE_NT_HEADERS64)) {
      return;
    }
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes_.data() + dos->e_lfanew);
    if (nt_->Signature != IMAGE_NT_SIGNATURE) nt_ = nullptr;
  }
  const IMAGE_NT_HEADERS64* headers() const { return nt_; }

  // The bytes at a relative virtual address, or nullptr outside the file's sections.
  const unsigned char* At(DWORD rva) const {
    // The section table is located from the headers, so headers() must have been found non-null
    // before At or Directory is called.
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt_);
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
      // The two sizes differ in either direction: the raw size is rounded up to the file's
      // alignment, while the virtual size may include data that the file does not store. The
      // larger one decides whether an address belongs to the section.
      const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) {
        // With a section at virtual address 0x1000 whose data starts at 0x400 in the file, the
        // address 0x1010 gives offset 0x410.
        const DWORD offset = rva - section->VirtualAddress + section->PointerToRawData;
        return offset < bytes_.size() ? bytes_.data() + offset : nullptr;
      }
    }
    return nullptr;
  }

  const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
    return nt_->OptionalHeader.DataDirectory[entry];
  }

 private:
  std::vector<unsigned char> bytes_;
  const IMAGE_NT_HEADERS64* nt_ = nullptr;
};

TEST(LauncherExecutableTest, IsAGuiProgramThatNeedsNoMinGwRuntimeAndExportsItsSymbols) {
  const PeFile file(Launcher());
  ASSERT_NE(file.headers(), nullptr) << Launcher();
  EXPECT_EQ(file.headers()->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  std::set<std::string> imports;
  // A directory the file lacks has address 0, which lies in no section, so At returns nullptr and
  // the assertion below stops the test before the walk.
  const IMAGE_DATA_DIRECTORY& importDirectory = file.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  const auto* import =
      reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.At(importDirectory.VirtualAddress));
  ASSERT_NE(import, nullptr);
  // The descriptors carry no count; an entry filled with zeros ends the array.
  for (; import->Name != 0; ++import) {
    // Import tables spell library names in varying case, so "KERNEL32.dll" has to become
    // "kernel32.dll" for the lookups below. The cast to unsigned char keeps negative values away
    // from tolower.
    std::string name = reinterpret_cast<const char*>(file.At(import->Name));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    imports.insert(name);
  }
  // These two also prove that the walk read real names; an empty set would pass the loop that
  // follows without a single check.
  EXPECT_TRUE(imports.count("kernel32.dll") == 1 && imports.count("user32.dll") == 1);
  for (const std::string& name : imports) {
    EXPECT_TRUE(name.find("libstdc++") == std::string::npos &&
                name.find("libgcc") == std::string::npos &&
                name.find("winpthread") == std::string::npos)
        << "a MinGW runtime DLL among the imports: " << name;
  }

  // The engine interface layer is among the exports, and the runtime linked in statically is
  // not: the module has its own.
  const IMAGE_DATA_DIRECTORY& exportDirectory = file.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(file.At(exportDirectory.VirtualAddress));
  ASSERT_NE(exports, nullptr) << "velk-launcher.exe exports nothing";
  // This table holds relative addresses, not text, so each name needs a second trip through At.
  const auto* names = reinterpret_cast<const DWORD*>(file.At(exports->AddressOfNames));
  bool engineLayer = false;
  bool winpthread = false;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const std::string name = reinterpret_cast<const char*>(file.At(names[i]));
    // A mangled C++ symbol carries the class name somewhere inside it, hence a search of the whole
    // name; the pthread_ test below matches at the start only.
    if (name.find("CefStringBase") != std::string::npos) engineLayer = true;
    if (name.rfind("pthread_", 0) == 0) winpthread = true;
  }
  EXPECT_TRUE(engineLayer);
  EXPECT_FALSE(winpthread);
}

class LauncherResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened as data, the executable runs no code and resolves no imports, yet its resources can
    // be looked up.
    module_ = ::LoadLibraryExW(Launcher().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot open " << Launcher() << ", error " << ::GetLastError();
  }
  // GoogleTest calls this even when the assertion in SetUp has failed, so the handle may still be
  // null.
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }

  // Takes the type before the name, the reverse of FindResourceW. The bytes are copied with their
  // exact size, zeros included, and a missing resource gives an empty string.
  std::string Resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = ::FindResourceW(module_, name, type);
    if (found == nullptr) return std::string();
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
    return std::string(data, ::SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

TEST_F(LauncherResourcesTest, TheManifestAsksForPerMonitorDpiCommonControlsAndTheInvokersRights) {
  const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  // The parts are compared as plain text, so a change of spacing or quoting in the manifest fails
  // here even if its meaning stays the same.
  for (const char* part :
       {"<dpiAwareness", ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"", "level=\"asInvoker\"",
        "supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\""}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// An icon group's entries as the resource holds them.
#pragma pack(push, 2)
struct GroupEntry {
  // The packing keeps an entry at 14 bytes; natural alignment would pad it to 16 and break both
  // the size check and the stepping below.
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitsPerPixel;
  DWORD bytes;
  // Names the RT_ICON resource that holds the image, where an .ico file would have an offset.
  WORD id;
};
#pragma pack(pop)

TEST_F(LauncherResourcesTest, EachIconGroupHoldsItsSizesAndWindowsDrawsEachOfThem) {
  struct Group {
    int id;
    // In the order of the resource's entries, since the test compares them by position.
    std::vector<int> sizes;
  };
  for (const Group& group :
       {Group{107, {16, 24, 32, 48, 64, 128, 256}}, Group{108, {16, 24, 32}}}) {
    SCOPED_TRACE("icon group " + std::to_string(group.id));
    const std::string data = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(group.id));
    ASSERT_GE(data.size(), 6u);
    const WORD count = *reinterpret_cast<const WORD*>(data.data() + 4);
    ASSERT_EQ(count, group.sizes.size());
    // Six bytes of header, with the count at offset 4, then the entries: seven sizes make 6 + 7 *
    // 14 = 104 bytes.
    ASSERT_EQ(data.size(), 6 + count * sizeof(GroupEntry));
    for (WORD i = 0; i < count; ++i) {
      GroupEntry entry;
      std::memcpy(&entry, data.data() + 6 + i * sizeof(GroupEntry), sizeof(entry));
      // One byte cannot hold 256, so the format writes that size as 0.
      const int size = entry.width == 0 ? 256 : entry.width;
      EXPECT_EQ(size, group.sizes[i]);
      EXPECT_EQ(entry.bitsPerPixel, 32);
      // The image itself, decoded by Windows at its own size.
      const std::string image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
      ASSERT_EQ(image.size(), entry.bytes);
      HICON icon = ::CreateIconFromResourceEx(
          reinterpret_cast<PBYTE>(const_cast<char*>(image.data())),
          static_cast<DWORD>(image.size()), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
      ASSERT_NE(icon, nullptr) << size << " px";
      // GetIconInfo hands out new bitmaps that the caller must delete, apart from the icon itself.
      // The colour bitmap is null for a monochrome icon, whose mask has the same width but twice
      // the height.
      ICONINFO info{};
      ASSERT_TRUE(::GetIconInfo(icon, &info));
      BITMAP bitmap{};
      ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap),
                   &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
      ::DestroyIcon(icon);
    }
  }
}

TEST(LauncherVersionTest, TheVersionInformationNamesTheProductTheVersionAndThePublisher) {
  const std::wstring path = Launcher().wstring();
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // VerQueryValueW returns pointers into this buffer, so it must outlive fixed and every text
  // looked up below.
  std::vector<unsigned char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The major number fills the upper 16 bits and the minor the lower: 1.2 would be 0x00010002.
  EXPECT_EQ(fixed->dwFileVersionMS, (DWORD{VELK_VERSION_MAJOR} << 16) | VELK_VERSION_MINOR);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // A string that is absent comes back empty, so the comparison fails with a readable difference
  // instead of reading through a null pointer.
  const auto value = [&info](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT characters = 0;
    // The key names one translation, four hexadecimal digits of language and then four of code
    // page; strings stored under another translation are not found.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &characters) ||
        text == nullptr) {
      return std::wstring();
    }
    return std::wstring(text);
  };
  EXPECT_EQ(value(L"ProductName"), L"Velkaran");
  EXPECT_EQ(value(L"FileDescription"), L"Velkaran 游戏启动器");
  EXPECT_EQ(value(L"OriginalFilename"), L"velk-launcher.exe");
  // The empty wide literal joins with the macro's literal at compile time, so the macro must
  // expand to a string literal or to nothing.
  EXPECT_EQ(value(L"CompanyName"), L"" VELK_PUBLISHER_NAME_WIDE);
  EXPECT_EQ(value(L"ProductVersion"), L"" VELK_PROJECT_VERSION_WIDE);
}

}  // namespace
