// fontconfig keeps some of what it allocates while parsing its configuration files for the life
// of the process, and LeakSanitizer reports it at exit. Those blocks are fontconfig's own, not
// ours: leaks whose allocation passes through libfontconfig are not reported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
