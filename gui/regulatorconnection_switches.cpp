#include "gui/regulatorconnection.h"

#include "gui/climsgidorstring.h"
#include "gui/regulatorrequest.h"
#include "gui/userinfoupdate.h"
#include "gui/wyxpoker.h"

namespace
{
// The bit of account flag word W7 that keeps the user off the leader boards.
constexpr uint64_t noLeaderBoardBit = 0x40;
} // namespace

RegulatorConnection::RequestSession::RequestSession(const char* className, uint32_t requestId,
                                                    const DialogParentReference& parent)
    : RequestSessionShape<AuthClientConnection>(className, requestId, parent)
{
}

void RegulatorConnection::RequestSession::showServerText(const char* text)
{
    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), getParent(), 0, 0);
}

void RegulatorConnection::rqSetShowCasinoGames(DialogParentReference parent, bool show)
{
    class SetShowCasinoGamesSession : public RequestSession
    {
    public:
        SetShowCasinoGamesSession(const DialogParentReference& parent_, bool show_)
            : RequestSession("SetShowCasinoGamesSession", 7206, parent_), show(show_)
        {
        }

    private:
        void compose(CommMsgBody& body) override { body.composeBOOL(show).composeString("").composeString(""); }

        bool show;
    };

    std::unique_ptr<Session> session = std::make_unique<SetShowCasinoGamesSession>(parent, show);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::setPriv3NoLeaderBoard(DialogParentReference parent, bool show)
{
    // An error is shown with its code as the report's kind.
    class SetPriv3NoLeaderBoardSession : public RequestSession
    {
    public:
        SetPriv3NoLeaderBoardSession(const DialogParentReference& parent_, bool show_)
            : RequestSession("SetPriv3NoLeaderBoardSession", userInfoUpdateMsgId, parent_), show(show_)
        {
        }

    private:
        void compose(CommMsgBody& body) override
        {
            CommMsgBody items;
            CommMsgBody item;
            item.composeBOOL(show);
            int32_t count = 0;
            appendUserInfoItem(items, userInfoNoLeaderBoard, item, count);
            composeUserInfoUpdate(body, count, items);
        }

        void onSuccess(CommMsgParser&) override
        {
            AppModule& module = AppModule::instance();
            const uint64_t flags = module.getMailFlags();
            const uint64_t changed = flags ^ (show ? flags & ~noLeaderBoardBit : flags | noLeaderBoardBit);
            if (!changed)
                return;
            module.setMailFlags(flags ^ changed);
            module.storeMailFlagsAndNotify(changed);
        }

        bool onError(int16_t code, const char* text, CommMsgParser&) override
        {
            AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), getParent(), code, 0);
            return true;
        }

        bool show;
    };

    std::unique_ptr<Session> session = std::make_unique<SetPriv3NoLeaderBoardSession>(parent, show);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}
