#include <gtest/gtest.h>

#include "html/htmldialog.h"
#include "html/htmlsignal.h"
#include "plib/perror.h"

namespace
{
// A receiver that records nothing: only its reference set matters here.
class Receiver : public HtmlSignalInterface
{
public:
    bool postSignal(int32_t, void*) override { return true; }
    void postMessage(HtmlSignalMessage**) override {}
    void postDialogSignal(HtmlDialog*, int32_t) override {}
    void postTimerSignal(HtmlTimer*) override {}
    void postMenuSignal(HtmlMenu*) override {}
};

class BareDialog : public HtmlDialog
{
public:
    using HtmlDialog::HtmlDialog;
    void onElementEvent(int32_t, const char*) override {}
    void onSignal(int32_t, void*) override {}
    void onMessage(HtmlSignalMessage*) override {}
    void onDialogSignal(HtmlDialog*, int32_t) override {}
    void onTimerSignal(HtmlTimer*) override {}
    void onMenuSignal(HtmlMenu*) override {}
};
}

TEST(HtmlSignalInterface, ReferenceRegisteredTwiceIsKeptOnceAndLeavesWithOneUnregistration)
{
    Receiver receiver;
    HtmlSignalReference ref = &receiver;
    EXPECT_FALSE(receiver.hasReferences());
    receiver.registerReference(&ref);
    receiver.registerReference(&ref);
    EXPECT_TRUE(receiver.hasReferences());
    receiver.unregisterReference(&ref);
    EXPECT_FALSE(receiver.hasReferences());
}

TEST(HtmlSignalInterface, UnregisteringAReferenceNeverRegisteredChangesNothing)
{
    Receiver receiver;
    HtmlSignalReference registered = &receiver;
    HtmlSignalReference stranger = &receiver;
    receiver.registerReference(&registered);
    receiver.unregisterReference(&stranger);
    EXPECT_TRUE(receiver.hasReferences());
    receiver.unregisterReference(&registered);
}

TEST(HtmlSignalInterface, DestroyedReceiverTurnsEveryReferenceIntoTheNullSignal)
{
    HtmlSignalReference refs[3];
    {
        Receiver receiver;
        for (HtmlSignalReference& ref : refs)
            htmlAttachReference(ref, &receiver);
    }
    for (HtmlSignalReference ref : refs)
        EXPECT_EQ(ref, nullSignal());
}

TEST(HtmlSignalInterface, NullReferencesAreAssertions)
{
    Receiver receiver;
    EXPECT_THROW(receiver.registerReference(nullptr), PAssert);
    EXPECT_THROW(receiver.unregisterReference(nullptr), PAssert);
}

TEST(HtmlSignalInterface, TheNullSignalRegistersNothingAndRefusesPlainSignals)
{
    HtmlSignalReference ref = nullSignal();
    nullSignal()->registerReference(&ref);
    EXPECT_FALSE(nullSignal()->hasReferences());
    EXPECT_FALSE(nullSignal()->postSignal(1, nullptr));
}

TEST(HtmlDialog, DialogWithoutOwnerLeavesTheNullSignalUntouchedAndOwnerReferenceFollowsItsOwner)
{
    {
        BareDialog orphan(nullSignal());
        EXPECT_EQ(orphan.getOwner(), nullSignal());
        EXPECT_FALSE(nullSignal()->hasReferences());
    }
    auto owner = std::make_unique<Receiver>();
    BareDialog dialog(owner.get());
    EXPECT_TRUE(owner->hasReferences());
    owner.reset();
    EXPECT_EQ(dialog.getOwner(), nullSignal());
}

TEST(HtmlDialog, WindowOperationsWithoutAWindowAnswerFalseOrAssert)
{
    BareDialog dialog(nullSignal());
    EXPECT_FALSE(dialog.itemMessage("ok", 2, nullptr));
    EXPECT_FALSE(dialog.postSignal(1, nullptr));
    EXPECT_FALSE(dialog.stopTimer(nullptr));
    EXPECT_EQ(dialog.horizontalSizeMode(true), 2);
    EXPECT_EQ(dialog.verticalSizeMode(false), 0);
}
