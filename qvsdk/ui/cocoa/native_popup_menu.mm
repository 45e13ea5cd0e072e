// The popup menu on AppKit: an NSMenu of MenuItems run by a pop-up button
// cell clicked at a point of the window's content view. Keys are toolkit ids
// plus 1, so that 0 stays "nothing picked".

#include "qvsdk/ui/native_popup_menu.h"

#include <unordered_map>
#include <vector>

#include "cocoa_platform.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

struct native_popup_menu::platform {
    struct entry {
        std::uint32_t key;
        // 0 for an item of the top level.
        std::uint32_t parent_key;
        NSMenuItem* item;  // owned
        NSMenu* submenu;   // owned; nil until the item gets a child
        NSMenu* holder;
    };

    platform();
    ~platform();
    void remove_item(std::uint32_t id);
    void remove_all_items(NSMenu* menu);

    std::unordered_map<std::uint32_t, entry> menuItems;
    NSMenu* root = nil;  // owned
    std::uint32_t chosen_key = 0;
};

}  // namespace qvsdk::ui

// An item that reports its own tag to the menu that made it.
@interface MenuItem : NSMenuItem {
@public
    qvsdk::ui::native_popup_menu::platform* popup;
}
- (void)onItemClick:(id)sender;
@end

@implementation MenuItem
- (void)onItemClick:(id)sender
{
    (void)sender;
    if (popup != nullptr)
        popup->chosen_key = static_cast<std::uint32_t>([self tag]);
}
@end

namespace qvsdk::ui {

namespace {

NSMenu* new_menu()
{
    NSMenu* menu = [[NSMenu alloc] initWithTitle:@""];
    [menu setAutoenablesItems:NO];
    return menu;
}

}  // namespace

native_popup_menu::platform::platform()
{
    // The menu is made inside the pool: the installer constructs menus in
    // its event handlers, outside any pool of AppKit's.
    autorelease_pool pool;
    root = new_menu();
    menuItems.max_load_factor(1.0f);
}

native_popup_menu::platform::~platform()
{
    autorelease_pool pool;
    remove_all_items(root);
    [root release];
}

void native_popup_menu::platform::remove_item(std::uint32_t id)
{
    const auto found = menuItems.find(id + 1);
    if (found == menuItems.end())
        return;
    if (found->second.submenu != nil)
        remove_all_items(found->second.submenu);
    // The entry may have moved while its children went.
    entry& e = menuItems.at(id + 1);
    NSMenu* holder = e.holder;
    [holder removeItem:e.item];
    [e.item release];
    if (holder != root && [holder numberOfItems] == 0) {
        // The last child: the parent item loses its submenu, and a later
        // child gets a new one.
        for (auto& [key, other] : menuItems) {
            if (other.submenu == holder) {
                [other.item setSubmenu:nil];
                [holder release];
                other.submenu = nil;
                break;
            }
        }
    }
    menuItems.erase(id + 1);
}

void native_popup_menu::platform::remove_all_items(NSMenu* menu)
{
    if (menu == nil)
        return;
    std::vector<std::uint32_t> ids;
    for (NSInteger i = 0; i < [menu numberOfItems]; ++i)
        ids.push_back(static_cast<std::uint32_t>([[menu itemAtIndex:i] tag]) - 1);
    for (const std::uint32_t id : ids)
        remove_item(id);
}

native_popup_menu::native_popup_menu() : self(std::make_unique<platform>()) {}

native_popup_menu::~native_popup_menu() = default;

void native_popup_menu::add_item(std::uint32_t id, std::uint32_t parent_id, std::string_view text)
{
    autorelease_pool pool;
    const std::uint32_t key = id + 1;
    std::uint32_t parent_key = parent_id + 1;
    // The map is keyed by id + 1: looking up the id itself would miss a
    // duplicate and find its neighbour.
    QV_ASSERT(self->menuItems.find(key) == end(self->menuItems) && "menu item already exists");

    MenuItem* item = [[MenuItem alloc] initWithTitle:cocoa::to_string(text)
                                              action:@selector(onItemClick:)
                                       keyEquivalent:@""];
    [item setTarget:item];
    [item setEnabled:YES];
    [item setState:NSOffState];
    [item setTag:static_cast<NSInteger>(key)];
    item->popup = self.get();

    NSMenu* holder = self->root;
    const auto parent = self->menuItems.find(parent_key);
    if (parent_key != 0 && parent != self->menuItems.end()) {
        platform::entry& owner = parent->second;
        if (owner.submenu == nil) {
            owner.submenu = new_menu();
            [owner.item setSubmenu:owner.submenu];
        }
        holder = owner.submenu;
    } else {
        parent_key = 0;
    }
    [holder addItem:item];
    self->menuItems[key] = {key, parent_key, item, nil, holder};
}

int native_popup_menu::show(const native_window& owner, const _vec2<int>& position, bool screen)
{
    if (self->menuItems.empty())
        return -1;
    autorelease_pool pool;
    self->chosen_key = 0;
    _vec2<int> p = position;
    if (screen) {
        const ivec4 frame = owner.get_rect();
        p.x -= frame.x;
        p.y -= frame.y;
    }
    const native_window::platform& window = const_cast<native_window&>(owner).get_platform();
    NSView* content = [window.nsWindow contentView];

    NSPopUpButtonCell* cell = [[NSPopUpButtonCell alloc] initTextCell:@"" pullsDown:NO];
    [cell setAutoenablesItems:NO];
    [cell setAltersStateOfSelectedItem:NO];
    [cell setMenu:self->root];
    [cell selectItem:nil];
    [cell performClickWithFrame:NSMakeRect(p.x + 10, p.y + 10, 1, 1) inView:content];
    // GNUstep's cell marks the item it takes as selected with its pop-up
    // arrow, which reads as a submenu, and draws its own face into the view:
    // a context menu shows neither.
    for (NSInteger i = 0; i < [self->root numberOfItems]; ++i)
        [[self->root itemAtIndex:i] setImage:nil];
    [content display];
    // GNUstep attaches the menu and returns at once, and its menu view does
    // not track a click that arrives later: the menu runs here until an item
    // is released on, Escape is pressed or the window under it is clicked.
    NSMenuView* items = [self->root menuRepresentation];
    NSWindow* menu_window = [items window];
    while (menu_window != nil && [menu_window isVisible] && self->chosen_key == 0) {
        NSAutoreleasePool* pool = [NSAutoreleasePool new];
        NSEvent* event = [NSApp nextEventMatchingMask:NSAnyEventMask
                                            untilDate:[NSDate dateWithTimeIntervalSinceNow:0.05]
                                               inMode:NSDefaultRunLoopMode
                                              dequeue:YES];
        bool dismissed = false;
        if (event != nil) {
            const NSEventType type = [event type];
            if (type == NSLeftMouseUp && [event window] == menu_window) {
                const NSInteger index =
                    [items indexOfItemAtPoint:[items convertPoint:[event locationInWindow] fromView:nil]];
                if (index >= 0)
                    [self->root performActionForItemAtIndex:index];
            } else if (type == NSKeyDown && [[event charactersIgnoringModifiers] isEqualToString:@"\e"]) {
                dismissed = true;
            } else if (type == NSLeftMouseDown && [event window] == window.nsWindow) {
                dismissed = true;
            } else if (type != NSLeftMouseDown || [event window] != menu_window) {
                [NSApp sendEvent:event];
            }
        }
        [pool release];
        if (dismissed)
            break;
    }
    [cell dismissPopUp];
    [cell release];
    // The cell drew itself (its title and arrow) into the view when clicked:
    // the view is drawn again, so that nothing of the menu stays.
    [content setNeedsDisplay:YES];
    return static_cast<int>(self->chosen_key) - 1;
}

}  // namespace qvsdk::ui
