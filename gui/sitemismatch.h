#ifndef gui_sitemismatch_h_included
#define gui_sitemismatch_h_included

#include <cstdint>

class DialogParentReference;

// Tells the user that the account (of the site named by licenceFlag, 0 the international site)
// can only be used with that site's client. With a download text (the other client's package) the
// mismatch dialog 4119 offers the switch, unless one is already open; without one (the server
// answered with an error) the message is a plain error report. PAssert without an application
// module. Main thread only.
void reportSiteMismatch(const DialogParentReference& parent, uint32_t licenceFlag, const char* downloadText);

#endif
