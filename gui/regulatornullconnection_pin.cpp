// PIN recovery over the unauthenticated regulator connection.
#include "gui/climsgidorstring.h"
#include "gui/helptemplate.h"
#include "gui/regulatornullsession.h"
#include "gui/regulatorreplies.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commmsgbody.h"

void RegulatorNullConnection::recoverPin(DialogParentReference parent)
{
    class RecoverPinSession : public RequestSession
    {
    public:
        explicit RecoverPinSession(const DialogParentReference& p) : RequestSession("RecoverPinSession", 234, nullptr, p)
        {
        }

    private:
        void compose(CommMsgBody& body) override { body.composeString(AppModule::instance().getUserName().c_str()); }
        void onSuccess(CommMsgParser& parser) override
        {
            RecoverPinReply reply;
            reply.parse(parser);
            if (!reply.sentBySms) {
                AppModule::instance().reportHelpSection("RECOVER-PIN-SUCCESS", "TXTCLI_Kestrune_PIN", parentRef(), 0,
                                                        0);
                return;
            }
            HelpValueTemplate help;
            help.addVariable("PHONE", reply.phoneTail());
            help.sortVariables();
            PString text;
            help.appendSection(text, "RECOVER-PIN-SUCCESS-SMS");
            AppModule::instance().report(CliMsgIdOrString::literal(text.c_str()), "TXTCLI_Kestrune_PIN", parentRef(),
                                         0, 0);
        }
    };
    std::unique_ptr<Session> session = std::make_unique<RecoverPinSession>(parent);
    post(session);
}
