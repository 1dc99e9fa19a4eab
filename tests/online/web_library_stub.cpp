// Libraries that are not the web library the console needs: one without its
// entry point, one from another interface version.

#include "online/web_library_api.h"

#if defined(STUB_WITH_ENTRY)
namespace {
const corvexa::online::WebLibraryApi OTHER_VERSION{corvexa::online::WEB_LIBRARY_API_VERSION + 1,
                                                   nullptr};
}
extern "C" Q_DECL_EXPORT const corvexa::online::WebLibraryApi* corvexa_web_library_api() {
  return &OTHER_VERSION;
}
#else
extern "C" Q_DECL_EXPORT int corvexa_web_library_something_else() { return 1; }
#endif
