// A library that loads but exports no conversion entry point.
extern "C" __attribute__((visibility("default"))) int TestConversionWithoutEntryPoint() { return 1; }
