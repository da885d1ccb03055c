#ifndef gui_usernamepass_h_included
#define gui_usernamepass_h_included

#include "gui/secrettext.h"
#include "plib/pstring.h"

// The user name and password pair the log-in dialogs hand over. The password is wiped when the
// pair goes.
class UserNamePass
{
public:
    // loadStored: filled from the application module's stored credentials (the current log-in's
    // user name or user.ini's, the password only when it is remembered); else both empty.
    explicit UserNamePass(bool loadStored);

    const PString& getUserName() const { return userName; }
    const SecretText& getPassword() const { return password; }

protected:
    PString userName;
    SecretText password;
};

#endif
