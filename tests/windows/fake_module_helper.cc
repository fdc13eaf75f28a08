// The library the fake module with VELK_FAKE_MODULE_HELPER needs beside it.
extern "C" __declspec(dllexport) int velk_fake_module_helper() {
  return 1;
}
