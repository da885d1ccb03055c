#ifndef gui_msgbox_h_included
#define gui_msgbox_h_included

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/climsgidorstring.h"
#include "gui/dialog.h"

// One button of a message box: the result code posted when it is pressed (-1 ends an array), its
// label and its style (1 green).
struct MsgBoxOpt
{
    int32_t id;
    CliMsgIdOrString text;
    int32_t style = 0;
};

// A button list the box takes over: owned options, or an array ended by id -1 (which wins).
struct MsgBoxOptions
{
    std::vector<std::unique_ptr<MsgBoxOpt>> options;
    const MsgBoxOpt* array = nullptr;
};

// The eleven template sections of a family of boxes.
using MsgBoxTemplateNames = const char* const[11];
extern MsgBoxTemplateNames msgBoxStandardNames;
extern MsgBoxTemplateNames msgBoxHomeNames;

extern const MsgBoxOpt MsgBoxButtonsOk[];
extern const MsgBoxOpt MsgBoxButtonsOkCancel[];
extern const MsgBoxOpt MsgBoxButtonsClose[];
extern const MsgBoxOpt MsgBoxButtonsYesNo[];
extern const MsgBoxOpt MsgBoxButtonsYesNoCancel[];
extern const MsgBoxOpt MsgBoxButtonsContinueCancel[];

// The icon words of the flags argument; bit 16 silences the box.
enum MsgBoxIcon : int32_t
{
    msgBoxIconError = 16,
    msgBoxIconQuestion = 32,
    msgBoxIconWarning = 48,
    msgBoxIconInformation = 64,
    msgBoxSilent = 0x10000,
};

// A box with a message, a caption, an icon and a row of buttons; the pressed button's id is posted
// to the owner as a dialog signal.
class MsgBoxBase : public SimpleDialog
{
public:
    MsgBoxBase(HtmlSignalInterface* owner, MsgBoxTemplateNames& names, const CliMsgIdOrString& message,
               const CliMsgIdOrString& caption, const MsgBoxOpt* options, int32_t flags, int32_t dialogId,
               int32_t defaultButton);
    MsgBoxBase(HtmlSignalInterface* owner, MsgBoxTemplateNames& names, const CliMsgIdOrString& message,
               const CliMsgIdOrString& caption, MsgBoxOptions& options, int32_t flags, int32_t dialogId,
               int32_t defaultButton);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    void resolveVariable(PString& out, const char* name, const void* context) override;
    void summarize(HtmlDialogSummary& out) const override;

    // The buttons in order.
    std::vector<const MsgBoxOpt*> buttons() const;
    bool hasButton(int32_t id) const;
    int32_t getIcon() const { return icon; }
    bool isSilent() const { return silent; }
    int32_t getDefaultButton() const { return defaultButton; }
    const CliMsgIdOrString& getMessage() const { return message; }
    const CliMsgIdOrString& getCaption() const { return caption; }

protected:
    // Posts a button's id to the owner.
    void answer(int32_t id);

private:
    MsgBoxBase(HtmlSignalInterface* owner, MsgBoxTemplateNames& names, const CliMsgIdOrString& message,
               const CliMsgIdOrString& caption, int32_t flags, int32_t dialogId, int32_t defaultButton);

    MsgBoxTemplateNames& names;
    CliMsgIdOrString message;
    CliMsgIdOrString caption;
    std::vector<std::unique_ptr<MsgBoxOpt>> ownedOptions;
    const MsgBoxOpt* optionArray = nullptr;
    const int32_t defaultButton;
    const int32_t icon;
    const bool silent;
};

class MsgBox : public MsgBoxBase
{
public:
    MsgBox(HtmlSignalInterface* owner, const CliMsgIdOrString& message, const CliMsgIdOrString& caption,
           const MsgBoxOpt* options, int32_t flags, int32_t dialogId, int32_t defaultButton);
    MsgBox(HtmlSignalInterface* owner, const CliMsgIdOrString& message, const CliMsgIdOrString& caption,
           MsgBoxOptions& options, int32_t flags, int32_t dialogId, int32_t defaultButton);
};

class HomeMsgBox : public MsgBoxBase
{
public:
    HomeMsgBox(HtmlSignalInterface* owner, const CliMsgIdOrString& message, const CliMsgIdOrString& caption,
               const MsgBoxOpt* options, int32_t flags, int32_t dialogId, int32_t defaultButton);
};

// A box with a "dont-show" check box: a ticked answer is remembered in DontShowDialog/<setting name>
// of user.ini and given back at once the next times.
class MsgBoxExBase : public MsgBoxBase
{
public:
    // An empty setting name: PAssert.
    MsgBoxExBase(const char* settingName, HtmlSignalInterface* owner, MsgBoxTemplateNames& names,
                 const CliMsgIdOrString& message, const CliMsgIdOrString& caption, const MsgBoxOpt* options,
                 int32_t flags, int32_t dialogId, int32_t defaultButton, const CliMsgId& prompt);

    // False (the remembered id posted to the owner) when a remembered answer matches a button.
    bool shouldOpen() override;
    bool ProcessDialogEvent(int32_t event, const char* element) override;
    const char* getSettingName() const { return settingName; }

private:
    const char* const settingName;
    const CliMsgId prompt;
};

class MsgBoxEx : public MsgBoxExBase
{
public:
    MsgBoxEx(const char* settingName, HtmlSignalInterface* owner, const CliMsgIdOrString& message,
             const CliMsgIdOrString& caption, const MsgBoxOpt* options, int32_t flags, int32_t dialogId,
             int32_t defaultButton, const CliMsgId& prompt);
};

// A box whose "confirm" check box must be ticked before any button answers.
class MsgBoxWithConfirmBase : public MsgBoxBase
{
public:
    MsgBoxWithConfirmBase(const CliMsgIdOrString& reminder, HtmlSignalInterface* owner, MsgBoxTemplateNames& names,
                          const CliMsgIdOrString& message, const CliMsgIdOrString& caption, const MsgBoxOpt* options,
                          int32_t flags, int32_t dialogId, int32_t defaultButton, const CliMsgId& confirmCaption);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // True when ticked (or the box is no longer known); else shows the reminder over the box.
    bool checkConfirmed();

private:
    CliMsgIdOrString reminder;
    const CliMsgId confirmCaption;
};

class MsgBoxWithConfirm : public MsgBoxWithConfirmBase
{
public:
    MsgBoxWithConfirm(const CliMsgIdOrString& reminder, HtmlSignalInterface* owner, const CliMsgIdOrString& message,
                      const CliMsgIdOrString& caption, const MsgBoxOpt* options, int32_t flags, int32_t dialogId,
                      int32_t defaultButton);
};

// The result box of a tournament registration; keeps the tournament it belongs to.
class TournRegMsgBox : public MsgBox
{
public:
    static constexpr int32_t dialogIdValue = 4328;

    TournRegMsgBox(HtmlSignalInterface* owner, const CliMsgIdOrString& message, uint32_t tournamentId,
                   const PString& name, bool secondButtons, int32_t flags, int32_t dialogId);

    uint32_t getTournamentId() const { return tournamentId; }
    const PString& getName() const { return name; }
    bool hasSecondButtons() const { return secondButtons; }

private:
    const uint32_t tournamentId;
    const PString name;
    const bool secondButtons;
};

// Reads a button element's name in hexadecimal: reading stops at the first other character.
int32_t msgBoxParseButtonId(const char* element);

#endif
