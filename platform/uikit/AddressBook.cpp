/*
 * Keeps one process-wide list of people and shows it in a picker. setPeople replaces the list and
 * people hands out a copy, both under one lock. init takes such a copy into the picker, so the
 * rows stay matched to the picker's own vector even when the book is replaced later. The table
 * controller reads its rows from the picker by index and sends taps and Cancel back to it, and the
 * picker passes them to its delegate. The free functions read single fields of a record and answer
 * nil or zero for a missing one.
 */
#include "platform/uikit/AddressBook.h"

#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UILabel.h"

namespace {

std::mutex bookLock;
// Hold bookLock while using the reference this returns, since the vector itself has no protection
// of its own.
std::vector<ABRecordRef>& book()
{
    static std::vector<ABRecordRef> people;
    return people;
}

// "Last First" as the list shows a person.
NSString displayName(const ABRecord& person)
{
    std::string name;
    // Nil and empty parts are skipped, and the space goes in only when something stands before it:
    // last "Doe" and first "Ann" give "Doe Ann", first "Ann" alone gives "Ann".
    for (const NSString* part : {&person.lastName, &person.firstName})
        if (!part->isNil() && part->length() > 0) name += (name.empty() ? "" : " ") + part->str();
    // A person without a last or first name is listed by the first phone number, and with no
    // number either by an empty text.
    return name.empty() && !person.phones.empty() ? person.phones.front() : NSString(name);
}

// The picker's list: one row per person, Cancel on the bar.
class PeopleList : public UITableViewController {
public:
    // A plain pointer, because the picker owns this list through list_; an owning pointer back
    // would keep both alive for good.
    ABPeoplePickerNavigationController* picker = nullptr;

    // The list is white on every load, also when a memory warning released
    // its table; with no one in the book it says so.
    void viewDidLoad() override
    {
        UITableViewController::viewDidLoad();
        tableView()->setBackgroundColor(UIColor::whiteColor());
        if (picker && picker->people().empty()) tableView()->addSubview(noContactsLabel(tableView()->bounds().size.width));
    }
    // Grey in the upper middle of the empty list, as the phone says it.
    static std::shared_ptr<UILabel> noContactsLabel(CGFloat width)
    {
        auto label = UILabel::initWithFrame(CGRectMake(0, 150, width, 30));
        label->setText(NSLocalizedString("peoplepicker_nocontacts", NSString()));
        label->font = UIFont::boldSystemFontOfSize(20);
        label->textColor = UIColor::colorWithWhite(0.6, 1);
        label->textAlignment = UITextAlignmentCenter;
        label->setBackgroundColor(UIColor::clearColor());
        return label;
    }
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override
    {
        return picker ? static_cast<NSInteger>(picker->people().size()) : 0;
    }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override
    {
        auto cell = tv->dequeueReusableCellWithIdentifier("person");
        if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "person");
        // at() throws for a row beyond the people. The row count comes from the same vector, which
        // is filled once in init, so the table's own rows stay in range.
        cell->textLabel()->setText(displayName(*picker->people().at(static_cast<size_t>(ip.row))));
        return cell;
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        if (picker) picker->selectPerson(static_cast<size_t>(ip.row));
    }
    void cancelTapped() { if (picker) picker->cancel(); }
};

}  // namespace

NSString ABRecordCopyValue(const ABRecordRef& person, ABPropertyID property)
{
    if (!person) return NSString();
    switch (property) {
    case kABPersonFirstNameProperty: return person->firstName;
    case kABPersonMiddleNameProperty: return person->middleName;
    case kABPersonLastNameProperty: return person->lastName;
    default: return NSString();
    }
}

ABMultiValueRef ABRecordCopyMultiValue(const ABRecordRef& person, ABPropertyID property)
{
    if (!person || property != kABPersonPhoneProperty) return nullptr;
    // The numbers are copied, so a later change to the person's phones does not show in a value
    // already handed out.
    return std::make_shared<const ABMultiValue>(ABMultiValue{person->phones});
}

long ABMultiValueGetCount(const ABMultiValueRef& values) { return values ? static_cast<long>(values->values.size()) : 0; }

NSString ABMultiValueCopyValueAtIndex(const ABMultiValueRef& values, long index)
{
    // The negative test comes before the cast: -1 as a size_t would be a huge number.
    if (!values || index < 0 || static_cast<size_t>(index) >= values->values.size()) return NSString();
    return values->values[static_cast<size_t>(index)];
}

std::vector<ABRecordRef> ABAddressBook::people()
{
    std::lock_guard lock(bookLock);
    // The copy is made while the lock is held. It copies the pointers only, so the records
    // themselves are shared with the book.
    return book();
}

void ABAddressBook::setPeople(std::vector<ABRecordRef> people)
{
    std::lock_guard lock(bookLock);
    book() = std::move(people);
}

std::shared_ptr<ABPeoplePickerNavigationController> ABPeoplePickerNavigationController::init()
{
    auto list = UITableViewController::initWithStyle<PeopleList>(UITableViewStylePlain);
    auto picker = UIViewController::init<ABPeoplePickerNavigationController>();
    // The people must be in place before the list gets its picker and reloads, as the row count
    // and the empty list's label are read from them.
    picker->people_ = ABAddressBook::people();
    list->picker = picker.get();
    list->setTitle("Contacts");
    list->navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, std::static_pointer_cast<NSObject>(list), NX_SEL0(PeopleList, cancelTapped)));
    picker->list_ = list;
    picker->setViewControllers({list});
    list->tableView()->reloadData();
    return picker;
}

// The delegate usually dismisses the picker from its answer, while the
// picker's own table is still at work: the picker lives on until the main
// loop's next pass.
static void keepUntilNextPass(const id& picker)
{
    // The block does nothing when it runs; its captured pointer is what keeps the picker alive
    // until then.
    NSThread::performBlockOnMainThread([picker] {}, false);
}

void ABPeoplePickerNavigationController::selectPerson(size_t index)
{
    // A row outside the people is ignored without telling the delegate.
    if (index >= people_.size()) return;
    keepUntilNextPass(shared_from_this());
    // A pointer of its own keeps the record alive through the call, whatever the delegate does to
    // the picker or the book. The delegate's answer is not used.
    const ABRecordRef person = people_[index];
    if (auto d = peoplePickerDelegate.lock()) d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(this, person);
}

void ABPeoplePickerNavigationController::cancel()
{
    keepUntilNextPass(shared_from_this());
    if (auto d = peoplePickerDelegate.lock()) d->peoplePickerNavigationControllerDidCancel(this);
}
