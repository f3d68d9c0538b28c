// A passing message stays fully shown long enough to read, then fades: each
// screen's message reached as a parent reaches it, against the service double.

#include <functional>

#include "tests/app/Road.h"

namespace {

using roadtest::Road;

// One row of the table: what names the test and its failures, text is the key the box must show,
// and reach makes the taps that bring it up. The fixture is only declared in reach's type, because
// its own definition below needs Message as the parameter type.
struct Message {
    const char* what;
    const char* text;
    std::function<void(class PassingMessages&)> reach;
};

// GoogleTest finds this by the argument's namespace; without it a failing row would be printed as
// raw bytes.
void PrintTo(const Message& m, std::ostream* out) { *out << m.what; }

// The using list makes Road's helpers public here, since the rows' lambdas are not members and
// reach them through a PassingMessages reference.
class PassingMessages : public Road, public ::testing::WithParamInterface<Message> {
public:
    // The map's day picker from its location panel, its OK on today.
    void chooseToday(MapController* map)
    {
        driver.tap(map->btnDeshistory.get());
        driver.advanceClock(1);
        // The title alone could match a button elsewhere, so it must also sit inside the picker.
        auto* ok = driver.find<UIButton>([&](UIButton& b) {
            return b.isDescendantOfView(map->pickerView()) && b.titleForState(UIControlStateNormal) == L("mapdatepickerview_ok");
        });
        ASSERT_NE(ok, nullptr);
        driver.tap(ok);
    }
    using Road::driver, Road::service, Road::signUpForm, Road::passwordChange, Road::familyNumbers, Road::top,
        Road::alertButton, Road::syncIntervalButton, Road::mapWithLocationPanel, Road::toLogin, Road::typeLogin, Road::type;
};

// A person reads a line in about a second and a half: the box stays fully
// shown that long, then fades and goes.
constexpr NSTimeInterval kReadingTime = 1.5;

TEST_P(PassingMessages, StayFullyShownForAPersonToReadThenFade)
{
    const Message& m = GetParam();
    // A fatal assertion inside reach or chooseToday returns only from that function; this wrapper
    // makes it end the test too.
    ASSERT_NO_FATAL_FAILURE(m.reach(*this));
    ASSERT_TRUE(waitForHud(m.text));
    ProgressHUD* shown = hudSaying(m.text);
    // The box may be freed once it goes, so this weak reference is asked before the bare pointer
    // is used again.
    const auto box = shown->weak_from_this();
    // From when it has faded in (or at once, in place of a waiting box).
    for (int frame = 0; frame < 120 && shown->presentation().alpha < 1; ++frame) driver.advanceClock(1.0 / 60);
    // The loop stops at the first full frame, within 120 frames or two seconds, so the reading
    // time counts from there.
    ASSERT_EQ(shown->presentation().alpha, 1) << "the box never came fully";
    // Stops at 1.49 s, just short of the moment the fade may begin.
    driver.advanceClock(kReadingTime - 0.01);
    ASSERT_FALSE(box.expired());
    EXPECT_EQ(shown->presentation().alpha, 1) << "the message began to fade before it could be read";
    EXPECT_NE(shown->window(), nullptr);
    EXPECT_EQ(shown->label()->superview(), shown);
    EXPECT_EQ(shown->label()->text(), NSString(m.text));
    driver.advanceClock(apptest::kMessageGone);
    // The order matters: shown is read only while the box still lives.
    EXPECT_TRUE(box.expired() || !shown->window()) << "the message goes after its fade";
    EXPECT_FALSE(hudShows()) << hudText();
}

// The last argument takes each test's name from what, which must therefore be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Screens, PassingMessages,
    ::testing::Values(
        Message{"WrongPassword", "login_usernameorpasserr",
                [](PassingMessages& t) { t.typeLogin(t.toLogin(), apptest::kDemoUser, "wrongpass"); }},
        Message{"SignUpPasswordsDiffer", "signup_passdif",
                [](PassingMessages& t) {
                    RegistViewController* form = t.signUpForm();
                    PassingMessages::type(t.driver, form->password1.get(), "secret13");
                    t.driver.tap(form->btnOk.get());
                }},
        Message{"NewPasswordsDiffer", "userpasswordeditctrl_passdif",
                [](PassingMessages& t) {
                    UserPassWordEditController* edit = t.passwordChange();
                    PassingMessages::type(t.driver, edit->passwordNew2.get(), "newpass2");
                    t.driver.tap(edit->btnOk.get());
                }},
        Message{"SyncIntervalSaved", "serviceBackMessage_ok", [](PassingMessages& t) { t.driver.tap(t.syncIntervalButton()); }},
        Message{"FamilyNumberRefused", "familyviewctrl_phonenumbererr",
                [](PassingMessages& t) {
                    t.familyNumbers();
                    FamilyViewController* family = t.top<FamilyViewController>();
                    t.driver.tap(family->btnAdd.get());
                    t.driver.type(family->phoneNo_.get(), "12");
                    t.driver.type(family->phoneName_.get(), "Gran");
                    t.driver.tap(t.alertButton(0));
                }},
        Message{"NoPlacesToday", "mapctrl_nohis",
                [](PassingMessages& t) {
                    MapController* map = t.mapWithLocationPanel();
                    ASSERT_NE(map, nullptr);
                    // Set before the day is chosen, so that the request meets a reply holding a
                    // code and no places.
                    t.service.reply("RQLocation", "<Code>0</Code>");
                    t.chooseToday(map);
                }}),
    [](const ::testing::TestParamInfo<Message>& info) { return std::string(info.param.what); });

}  // namespace
