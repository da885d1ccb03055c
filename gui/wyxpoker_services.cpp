// Small services of the application: the points balance, observer slots, the
// folder write test, live-chat visibility, the support message, web entry
// points, the temporary-password test, the instance flags and the table of a
// view.
#include "gui/wyxpoker.h"

#include <cerrno>
#include <cstring>

#include "gui/broadcaster.h"
#include "gui/i18n/htmlescape.h"
#include "gui/i18n/uriescape.h"
#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/secrettext.h"
#include "gui/table.h"
#include "plib/pdirectory.h"
#include "plib/plog.h"

namespace {
constexpr int32_t iconValue = 64;
constexpr int32_t logInStateLimited = 3;
constexpr uint64_t liveChatHiddenBit = 1ull << 55; // of W6
constexpr uint64_t liveChatFeatureBit =
    1ull << 4; // of the second client-feature set
constexpr uint64_t publicLiveChatFeatureBit = 1ull << 19;
constexpr int32_t rewardsInfoContext = 9;
constexpr int32_t crmLinkContext = 16;

void appendKeyText(PString &out, const char *key) {
  CliMsgIdOrString(key).getText(out);
}

// True when the byte changed.
bool switchByte(uint8_t &byte, bool on) {
  if ((byte != 0) == on)
    return false;
  byte = on ? 1 : 0;
  return true;
}

bool liveChatVisible(AppModule &module, uint64_t featureBit,
                     const char *ruleList) {
  return module.getAuthLevel() > 0 &&
         !(module.getAccountFlags64() & liveChatHiddenBit) &&
         module.isClientFeature2On(featureBit) &&
         module.evaluateUserRule(ruleList, 0) == 1;
}
} // namespace

void AppModule::setPointsBalance(int64_t value) {
  pointsBalance = (value > 0 ? value : 0) / 100;
  Broadcaster::instance().notifyPointsBalanceChanged(value);
}

void AppModule::broadcastObserverSlot5(uint64_t changed) {
  Broadcaster::instance().notifyUserFlagsChanged(changed);
}

void AppModule::broadcastObserverSlot6(uint32_t changed) {
  Broadcaster::instance().notifyAppEvent6(changed);
}

void AppModule::broadcastObserverSlot7(uint64_t changed) {
  Broadcaster::instance().notifyAppEvent7(changed);
}

void AppModule::broadcastObserverSlot9(uint64_t changed) {
  Broadcaster::instance().notifyAppEvent9(changed);
}

bool AppModule::checkFolderWritable(HtmlSignalInterface &owner,
                                    const char *folder,
                                    const DialogParentReference &parent) {
  PString probe(folder);
  probe.append("test");
  // A folder of that name may be the user's own: the probe takes a name not in
  // use, so that its removal never takes the user's files with it.
  for (uint32_t n = 1; PDirectory::fileExists(probe.c_str()); ++n) {
    probe.assign(folder);
    probe.append("test").appendUint(n);
  }
  PString failure;
  if (!PDirectory::makeDir(probe.c_str())) {
    const int error = errno;
    failure.assign("cannot create ")
        .append(probe)
        .append(": ")
        .append(strerror(error));
  } else if (!PDirectory::removeFile(probe.c_str())) {
    const int error = errno;
    failure.assign("cannot remove ")
        .append(probe)
        .append(": ")
        .append(strerror(error));
  }
  if (failure.isEmpty())
    return true;
  PLog("Can't write into folder: %s", failure.c_str());
  openBox(std::make_unique<MsgBox>(
              &owner, "TXTCLI_This_folder_is_Xread_onlyX_and_ELL",
              "TXTCLI_Error", MsgBoxButtonsClose, iconValue, 0, 1),
          parent, 1);
  return false;
}

bool AppModule::isLiveChatSupportVisible() {
  return liveChatVisible(*this, liveChatFeatureBit, "live-chat-support");
}

bool AppModule::isPublicLiveChatSupportVisible() {
  return liveChatVisible(*this, publicLiveChatFeatureBit,
                         "public-live-chat-support");
}

void AppModule::showSupportMessage(const char *text, int32_t dialogId) {
  LobbyModule &lobby = getLobbyModule();
  PString html;
  appendKeyText(html, "TXTCLI_AttentionX");
  html.append("<br>");
  appendKeyText(html, "TXTCLI_Message_from_Kestrune_Suppor_ELL");
  html.append("<br><br>");
  htmlEscapeMultiline(html, text);
  openBox(std::make_unique<MsgBox>(&lobby.getSignal(),
                                   CliMsgIdOrString::literal(html.c_str()),
                                   CliMsgIdOrString::literal(caption.c_str()),
                                   MsgBoxButtonsOk, iconValue, dialogId, 1),
          lobby.getLobbyParentReference(), 1);
}

void AppModule::openRewardsInfo() {
  openBrowserRequest(getLobbyModule().getLobbyParentReference(),
                     rewardsInfoContext, "orvelrewards_info");
}

void AppModule::openCrmLink(const char *sc, const char *z) {
  LobbyModule &lobby = getLobbyModule();
  PString page("RT_CRM?z=");
  uriEscape(page, z);
  page.append("&sc=");
  uriEscape(page, sc);
  openBrowserRequest(lobby.getLobbyParentReference(), crmLinkContext,
                     page.c_str());
}

void AppModule::openBrowserRequest(const DialogParentReference &, int32_t,
                                   const char *) {
  logNotAvailableOnce("the embedded browser's page request");
}

void AppModule::copyLocateLinks(const char *code) {
  const char *const value = code ? code : "";
  PString text("http://");
  text.append(getAppDomain())
      .append("/locate/kestrunebe/")
      .append(value)
      .append("\n");
  text.append("kestrunebe://").append(value).append("\n");
  text.append("://").append(value).append("\n");
  copyTextToClipboard(text.c_str());
}

void AppModule::copyTextToClipboard(const char *) {
  logNotAvailableOnce("the clipboard");
}

bool AppModule::isTemporaryPassword() {
  if (authLevel <= 0 || authLevel == logInStateLimited)
    return false;
  SecretText password;
  decodeCredential(password, encodedPassword.c_str(), userName.c_str());
  return isTemporaryPassword(password.c_str());
}

void AppModule::setInstanceFlagA(bool on) {
  if (switchByte(instanceModeBytes[1], on))
    _composeInstanceParam();
}

void AppModule::setInstanceFlagB(bool on) {
  if (switchByte(instanceModeBytes[2], on))
    _composeInstanceParam();
}

Table *AppModule::findTableByViewHandle(uint64_t handle) const {
  return findAnyTable(
      [handle](const Table &table) { return table.getViewHandle() == handle; });
}
