// emberon_data_x64.dll for tests: every export present, no key known (each
// size or count 0, each pointer null).

extern "C" {

__declspec(dllexport) int data_get_buffer_size(const char *) { return 0; }
__declspec(dllexport) const void *data_get_buffer(const char *) { return nullptr; }
__declspec(dllexport) int mesh_get_num_vertices(const char *) { return 0; }
__declspec(dllexport) int mesh_get_num_faces(const char *) { return 0; }
__declspec(dllexport) const void *mesh_get_vertices(const char *) { return nullptr; }
__declspec(dllexport) const void *mesh_get_faces(const char *) { return nullptr; }

}  // extern "C"
