#include "gui/regulatornullconnection.h"

#include "gui/climsgidorstring.h"
#include "gui/dialog.h"
#include "gui/i18n/i18n_str.h"
#include "gui/regulatornullsession.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"

int32_t RegulatorNullConnection::keepOpenCount = 0;

RegulatorNullConnection::RegulatorNullConnection()
    : RegulatorNullConnection(std::make_unique<CommClientNullGuardFactory>())
{
}

RegulatorNullConnection::RegulatorNullConnection(std::unique_ptr<CommClientNullGuardFactory> guards)
    : ClientConnection(*guards), guardFactory(std::move(guards))
{
}

RegulatorNullConnection::~RegulatorNullConnection() = default;

const char* RegulatorNullConnection::serverAddress()
{
    return AppModule::instance().getRegulatorServer();
}

const char* RegulatorNullConnection::serverObject()
{
    return AppModule::instance().getRegulatorObject();
}

RegulatorNullConnection::RequestSession::RequestSession(const char* className_, uint32_t requestId_,
                                                        HtmlSignalInterface* signal_,
                                                        const DialogParentReference& parent_)
    : RequestSessionShape<ClientConnection>(className_, requestId_), parent(parent_)
{
    htmlAttachReference(signalRef, signal_ ? signal_ : nullSignal());
}

RegulatorNullConnection::RequestSession::~RequestSession()
{
    htmlDetachReference(signalRef);
}

void RegulatorNullConnection::RequestSession::showServerText(const char* text)
{
    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), parent, 1, 0);
}

void RegulatorNullConnection::RequestSession::composeLocale(CommMsgBody& body)
{
    body.composeUINT32(i18nCurrentLocale);
}

void RegulatorNullConnection::RequestSession::composeSite(CommMsgBody& body)
{
    body.composeUINT32(siteId);
}

void RegulatorNullConnection::RequestSession::composePlatform(CommMsgBody& body)
{
    body.composeUINT32(platformKind);
}

void RegulatorNullConnection::RequestSession::composeInstanceParam(CommMsgBody& body)
{
    body.composeMsgBody(AppModule::instance().getInstanceParam());
}

void RegulatorNullConnection::RequestSession::switchSite(CommMsgParser& parser)
{
    uint32_t site = 0;
    parser.parseUINT32(site);
    AppModule::instance().updateToLicense(parent, site);
}

void RegulatorNullConnection::RequestSession::showHelp(const char* section, int32_t kind)
{
    AppModule::instance().reportHelpSectionWithAppCaption(section, parent, kind, 0);
}

void RegulatorNullConnection::RequestSession::showHelp(const char* section, const char* caption, int32_t kind)
{
    AppModule::instance().reportHelpSection(section, CliMsgIdOrString(caption), parent, kind, 0);
}

void RegulatorNullConnection::RequestSession::openDialog(std::unique_ptr<Dialog> dialog)
{
    AppModuleFacade::openDialog(dialog, parent, 1, false, nullptr, 1, HtmlDialogCreateParam::defaultPlacement);
}
