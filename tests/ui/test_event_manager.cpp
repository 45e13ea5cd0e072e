/*
 * Exercises the process-wide event registry: handlers are added for an object, an owner and an
 * event type, then fired, removed by id, or lost when the object or the owner is destroyed.
 * Handlers append to local lists or raise counters, so the order and number of calls can be
 * compared. The tests share one registry, so they register on objects of their own and take ids
 * relative to the current counter. Several look at a handler that changes the registry, destroys
 * objects or throws in the middle of a firing. One test pins the numeric event codes and their
 * names.
 */
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/event_object.h"
#include "qvsdk/ui/event_type.h"

namespace qvsdk::ui {
namespace {

// Adds nothing to event_object. It gives the tests something to register and destroy, and leaves
// it to the base to take its entries out of the registry on destruction.
struct probe : event_object {};

event_manager& events()
{
    return event_manager::instance();
}

TEST(EventTypes, TheTableHoldsEveryCodeWithItsName)
{
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {1, "mouse_up"},          {2, "mouse_down"},     {3, "mouse_double_click"}, {4, "mouse_wheel"},
        {5, "mouse_enter"},       {6, "mouse_leave"},    {7, "mouse_move"},         {8, "key_down"},
        {9, "key_down_raw"},      {10, "key_up"},        {11, "key_char"},          {12, "draw"},
        {13, "resized"},          {14, "moved"},         {15, "timer"},             {16, "close"},
        {17, "create"},           {18, "destroy"},       {21, "enabled"},           {22, "disabled"},
        {23, "parent_resized"},   {24, "parent_moved"},  {25, "child_added"},       {26, "child_removed"},
        {27, "parent_changed"},   {33, "focus_gained"},  {34, "focus_lost"},        {35, "shown"},
        {36, "hidden"},           {37, "value_changed"}, {38, "clicked"},           {41, "drop"},
        {42, "ime_composition"},  {43, "theme_changed"}, {44, "session_lock"},      {45, "session_unlock"},
        {46, "keyframe_changed"},
    };
    // Gathers the codes in use so that the loop below can pick out the gaps: 0, 19, 20, 28 to 32,
    // 39, 40 and 47 to 64.
    std::set<std::uint32_t> listed;
    for (const auto& [code, name] : expected) {
        EXPECT_EQ(event_type_name(static_cast<event_type>(code)), name) << code;
        listed.insert(code);
    }
    // The unused codes and anything beyond have no name.
    for (std::uint32_t code = 0; code <= 64; ++code) {
        if (listed.count(code) == 0) {
            EXPECT_TRUE(event_type_name(static_cast<event_type>(code)).empty()) << code;
        }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(event_state::before), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(event_state::after), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(event_agent::user), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(event_agent::program), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(focus_cause::mouse), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(focus_cause::keyboard), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(focus_cause::program), 2u);
}

TEST(EventManager, IdsGrowByOneAcrossObjects)
{
    probe a;
    probe b;
    // Read from the counter, not written as a fixed number, because tests that ran earlier in the
    // same process may have used up ids. The counter holds the next id to be handed out, so three
    // registrations raise it by 3.
    const std::uint32_t first = event_manager::currentId;
    EXPECT_EQ(events().add_event(&a, &a, event_type::draw, [](const event_info&) {}), first);
    EXPECT_EQ(events().add_event(&b, &a, event_type::draw, [](const event_info&) {}), first + 1);
    EXPECT_EQ(events().add_event(&a, &b, event_type::timer, [](const event_info&) {}), first + 2);
    EXPECT_EQ(event_manager::currentId, first + 3);
}

TEST(EventManager, FiresInRegistrationOrderWithTheGivenInfo)
{
    probe sender;
    std::vector<std::string> calls;
    std::vector<event_info> seen;
    events().add_event(&sender, &sender, event_type::value_changed, [&](const event_info& info) {
        calls.push_back("first");
        seen.push_back(info);
    });
    events().add_event(&sender, &sender, event_type::value_changed, [&](const event_info&) { calls.push_back("second"); });

    // The shorter overloads fill in the rest: without a state it is after, and without an agent it
    // is program, as seen[0] and seen[1] show below.
    EXPECT_TRUE(events().fire_event(&sender, event_type::value_changed, 7));
    EXPECT_TRUE(events().fire_event(&sender, event_type::value_changed, event_state::before, 8));
    EXPECT_TRUE(events().fire_event(&sender, event_type::value_changed, event_state::before, event_agent::user, 9));

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].sender, &sender);
    EXPECT_EQ(seen[0].type, event_type::value_changed);
    EXPECT_EQ(seen[0].state, event_state::after);
    EXPECT_EQ(seen[0].agent, event_agent::program);
    EXPECT_EQ(seen[0].value, 7u);
    EXPECT_EQ(seen[1].state, event_state::before);
    EXPECT_EQ(seen[1].agent, event_agent::program);
    EXPECT_EQ(seen[2].agent, event_agent::user);
    EXPECT_EQ(seen[2].value, 9u);
}

TEST(EventManager, TheSameHandlerTwiceIsCalledTwice)
{
    probe sender;
    int calls = 0;
    const event_manager::handler count = [&](const event_info&) { ++calls; };
    events().add_event(&sender, &sender, event_type::clicked, count);
    events().add_event(&sender, &sender, event_type::clicked, count);
    events().fire_event(&sender, event_type::clicked, 0);
    EXPECT_EQ(calls, 2);
}

TEST(EventManager, FiringWithoutAnEntryAnswersFalse)
{
    probe never_registered;
    probe other_type;
    // Registered for draw alone. An entry belongs to the pair of object and type, so a timer event
    // on this known object still answers false.
    events().add_event(&other_type, &other_type, event_type::draw, [](const event_info&) {});
    EXPECT_FALSE(events().fire_event(&never_registered, event_type::draw, 0));
    EXPECT_FALSE(events().fire_event(&other_type, event_type::timer, 0));
    EXPECT_FALSE(events().has_event(&other_type, event_type::timer));
    EXPECT_TRUE(events().has_event(&other_type, event_type::draw));
}

TEST(EventManager, AnEmptiedEntryStaysUntilTheObjectGoes)
{
    int calls = 0;
    auto sender = std::make_unique<probe>();
    const std::uint32_t id =
        events().add_event(sender.get(), sender.get(), event_type::draw, [&](const event_info&) { ++calls; });
    // Removing the last handler leaves an empty entry behind, so fire_event answers true although
    // nothing ran. Its result tells whether an entry exists, not whether a handler was called.
    events().remove_event(id);

    EXPECT_TRUE(events().has_event(sender.get(), event_type::draw));
    EXPECT_TRUE(events().fire_event(sender.get(), event_type::draw, 0));
    EXPECT_EQ(calls, 0);

    // Kept as a key for the lookups after the object is gone; the test itself does not dereference
    // it.
    probe* gone = sender.get();
    sender.reset();
    EXPECT_FALSE(events().has_event(gone, event_type::draw));
    EXPECT_FALSE(events().fire_event(gone, event_type::draw, 0));
}

TEST(EventManager, ChangesDuringAFiringTakeEffectFromTheNextOne)
{
    probe sender;
    std::vector<std::string> calls;
    std::uint32_t removed_id = 0;
    bool first_time = true;
    // A firing works with the handlers present when it began: the first gives a, b although b is
    // removed and late is added on the way, and the second gives a, late. removed_id is captured
    // by reference because it gets its value only after this handler is registered.
    events().add_event(&sender, &sender, event_type::timer, [&](const event_info&) {
        calls.push_back("a");
        // Without this guard each firing would register one more late handler.
        if (first_time) {
            first_time = false;
            events().remove_event(removed_id);
            events().add_event(&sender, &sender, event_type::timer, [&](const event_info&) { calls.push_back("late"); });
        }
    });
    removed_id = events().add_event(&sender, &sender, event_type::timer, [&](const event_info&) { calls.push_back("b"); });

    events().fire_event(&sender, event_type::timer, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));  // removed by id: still called this time
    calls.clear();
    events().fire_event(&sender, event_type::timer, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "late"}));
}

TEST(EventManager, ObjectsTakeTheirHandlersWithThem)
{
    auto owner = std::make_unique<probe>();
    auto observed = std::make_unique<probe>();
    probe bystander;
    int owner_calls = 0;
    int observer_calls = 0;
    // The first argument is the object fired on, the second the owner. This handler sits on
    // bystander but goes when owner does; the next one is owned by bystander but goes with
    // observed.
    events().add_event(&bystander, owner.get(), event_type::draw, [&](const event_info&) { ++owner_calls; });
    const std::uint32_t on_observed =
        events().add_event(observed.get(), &bystander, event_type::draw, [&](const event_info&) { ++observer_calls; });
    const std::uint32_t kept =
        events().add_event(&bystander, &bystander, event_type::draw, [&](const event_info&) { ++observer_calls; });

    owner.reset();
    events().fire_event(&bystander, event_type::draw, 0);
    EXPECT_EQ(owner_calls, 0);
    EXPECT_EQ(observer_calls, 1);

    observed.reset();
    events().remove_event(on_observed);  // already gone: nothing happens
    events().fire_event(&bystander, event_type::draw, 0);
    // Rises from 1 to 2 through the kept handler alone, so the loss of observed took nothing else
    // from bystander.
    EXPECT_EQ(observer_calls, 2);
    events().remove_event(kept);
    events().remove_event(kept);
    events().remove_event(0xFFFFFFF0u);  // never issued
    events().fire_event(&bystander, event_type::draw, 0);
    EXPECT_EQ(observer_calls, 2);
}

// A handler whose object or owner dies during a firing must not be called
// afterwards in it: it would run on a destroyed object.
TEST(EventManager, HandlersOfObjectsDestroyedDuringAFiringAreSkipped)
{
    struct case_ {
        const char* name;
        bool destroy_sender;
        bool destroy_owner;
    };
    // In both cases the second handler loses one of its two objects while the first one runs, and
    // is left out. This differs from a handler removed by id, which is still called in the running
    // firing.
    for (const case_& c : {case_{"sender destroyed", true, false}, case_{"owner destroyed", false, true}}) {
        SCOPED_TRACE(c.name);
        auto sender = std::make_unique<probe>();
        auto owner = std::make_unique<probe>();
        probe* fired_on = sender.get();
        std::vector<std::string> calls;
        events().add_event(fired_on, fired_on, event_type::clicked, [&](const event_info&) {
            calls.push_back("first");
            // The first handler is registered on the sender, so this removes the registration it
            // is running from. It still reads c afterwards through its captures, so the callable
            // has to outlive its removal.
            if (c.destroy_sender)
                sender.reset();
            if (c.destroy_owner)
                owner.reset();
        });
        events().add_event(fired_on, owner.get(), event_type::clicked, [&](const event_info&) { calls.push_back("second"); });

        // The result is true even if the sender was destroyed on the way, since the entry existed
        // when the firing began.
        EXPECT_TRUE(events().fire_event(fired_on, event_type::clicked, 0));
        EXPECT_EQ(calls, std::vector<std::string>{"first"});
    }
}

TEST(EventManager, AHandlerMayDestroyTheObjectItRunsFor)
{
    auto sender = std::make_unique<probe>();
    probe* fired_on = sender.get();
    int calls = 0;
    // The callable owns state that must survive its own removal.
    auto counter = std::make_shared<int>(0);
    // counter is captured by value, so it lives inside the callable. The body uses that capture
    // after sender.reset() has removed the registration, which works only if the firing holds on
    // to the callable until it returns.
    events().add_event(fired_on, fired_on, event_type::destroy, [&, counter](const event_info&) {
        sender.reset();
        ++*counter;
        ++calls;
    });
    events().fire_event(fired_on, event_type::destroy, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*counter, 1);
    EXPECT_FALSE(events().has_event(fired_on, event_type::destroy));
}

TEST(EventManager, AFailingHandlerStopsTheFiringAndLeavesTheRegistryWhole)
{
    probe sender;
    std::vector<std::string> calls;
    events().add_event(&sender, &sender, event_type::key_down, [&](const event_info&) {
        calls.push_back("throws");
        throw std::runtime_error("boom");
    });
    events().add_event(&sender, &sender, event_type::key_down, [&](const event_info&) { calls.push_back("after"); });
    EXPECT_THROW(events().fire_event(&sender, event_type::key_down, 0), std::runtime_error);
    EXPECT_EQ(calls, std::vector<std::string>{"throws"});

    probe other;
    // An empty handler is accepted on registration and fails only when fired, with the exception
    // std::function throws when it has no target. Adding and firing on a new object here also
    // shows that the registry still works after the first exception.
    events().add_event(&other, &other, event_type::key_up, event_manager::handler());
    EXPECT_THROW(events().fire_event(&other, event_type::key_up, 0), std::bad_function_call);
    EXPECT_TRUE(events().has_event(&sender, event_type::key_down));
}

}  // namespace
}  // namespace qvsdk::ui
