#ifndef plib_tests_perrortestutil_h_included
#define plib_tests_perrortestutil_h_included

#include <string>

#include "plib/perror.h"

// The message of the PError that fn raises, or "" when it raises none.
template<class Fn>
std::string errorOf(Fn fn)
{
    try {
        fn();
    } catch (const PError& e) {
        return e.message();
    }
    return "";
}

// As errorOf, but an assertion comes back as "PAssert: <message>": for input that must raise a
// data error, never an assertion.
template<class Fn>
std::string dataErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const PAssert& e) {
        return std::string("PAssert: ") + e.message();
    } catch (const PError& e) {
        return e.message();
    }
    return "";
}

#endif
