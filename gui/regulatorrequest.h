#ifndef gui_regulatorrequest_h_included
#define gui_regulatorrequest_h_included

#include <cstdint>

#include "gui/regulatorconnection.h"
#include "gui/requestsession.h"

// The shape of the regulator connection's requests (gui/requestsession.h): the server's error text
// is shown with the application caption under the session's parent, as information.
class RegulatorConnection::RequestSession : public RequestSessionShape<AuthClientConnection>
{
public:
    // className names the session in its log lines.
    RequestSession(const char* className, uint32_t requestId, const DialogParentReference& parent);

protected:
    void showServerText(const char* text) override;
};

#endif
