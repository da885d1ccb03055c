#ifndef gui_secrettext_h_included
#define gui_secrettext_h_included

#include "plib/pstring.h"
#include "rovazuz2a/commguard.h"

// A text that holds a secret the user typed (a password, an answer, a code): its bytes are zeroed
// before they are replaced or freed. Write it through assignment, not through PString's operations.
class SecretText : public PString
{
public:
    SecretText() = default;
    SecretText(const SecretText& other) = default;
    ~SecretText() { commGuardWipe(*this); }
    SecretText& operator=(const SecretText& other)
    {
        if (this != &other) {
            commGuardWipe(*this);
            PString::assign(other);
        }
        return *this;
    }
    SecretText& operator=(const char* text)
    {
        commGuardWipe(*this);
        PString::assign(text);
        return *this;
    }
};

#endif
