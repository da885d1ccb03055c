#ifndef gui_tests_closebodies_h_included
#define gui_tests_closebodies_h_included

#include <functional>

#include "rovazuz2a/commmsgbody.h"

// Close bodies for tables of cases: a null builder stands for no body at all.
namespace closebody
{
using Body = std::function<void(CommMsgBody&)>;

inline Body empty()
{
    return [](CommMsgBody&) {};
}
inline Body one(uint32_t a)
{
    return [=](CommMsgBody& body) { body.composeUINT32(a); };
}
inline Body two(uint32_t a, uint32_t b)
{
    return [=](CommMsgBody& body) { body.composeUINT32(a).composeUINT32(b); };
}
inline Body text(const char* s)
{
    return [=](CommMsgBody& body) { body.composeString(s); };
}
inline Body flag(bool v)
{
    return [=](CommMsgBody& body) { body.composeBOOL(v); };
}
// Code 2's sub-code, then the rest.
inline Body sub(uint32_t subCode, const Body& rest = nullptr)
{
    return [=](CommMsgBody& body) {
        body.composeUINT32(subCode);
        if (rest)
            rest(body);
    };
}
// The corrected user name of 3841: the name, the kind, the second name.
inline Body userNameHint(uint32_t kind, const char* second)
{
    return [=](CommMsgBody& body) { body.composeString("typed").composeUINT32(kind).composeString(second); };
}
inline std::unique_ptr<CommMsgBody> make(const Body& builder)
{
    if (!builder)
        return nullptr;
    auto body = std::make_unique<CommMsgBody>();
    builder(*body);
    return body;
}
}

#endif
