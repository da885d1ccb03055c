#ifndef gui_click2launchbrowsermessagehandler_h_included
#define gui_click2launchbrowsermessagehandler_h_included

// The module's listener for the browser message "c2l": a web page's click-to-launch command.
// Registered with the browsers' global message processor once the embedded browser exists.
class Click2LaunchBrowserMessageHandler
{
public:
    static constexpr const char* messageName = "c2l";

    // Runs the payload as a click-to-launch command (not on behalf of the launch link); true when
    // the command was handled with the lobby to come forward.
    bool handle(const void* source, const char* name, const char* payload);
};

#endif
