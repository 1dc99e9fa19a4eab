// The browser engine itself frees some of its objects with a sized delete of
// another size (inside libQt6WebEngineCore, none of it ours), which the
// sanitizer build stops at. Only the web tests, which load that engine, turn
// this one check off.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
