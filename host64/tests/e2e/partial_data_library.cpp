// emberon_data_x64.dll for tests: only one of the six exports.

extern "C" __declspec(dllexport) int data_get_buffer_size(const char *) { return 0; }
