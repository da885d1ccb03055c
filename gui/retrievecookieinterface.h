#ifndef gui_retrievecookieinterface_h_included
#define gui_retrievecookieinterface_h_included

#include <cstdint>

// The receiver of the fair-play monitor's cookie request: called once with the request's status
// (0: the value is the cookie), a text, a number and the cookie value.
class RetrieveCookieInterface
{
public:
    virtual ~RetrieveCookieInterface() = default;
    virtual void cookieRetrieved(uint16_t status, const char* text, uint32_t number, const char* value) = 0;
};

#endif
