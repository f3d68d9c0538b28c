// A screen's test, compiled as the screens' test programs compile theirs: with
// NX_BY_HAND set, it takes one of the steps the table takes for a finger
// itself, and must not compile; with none, it touches through the driver and
// compiles, so a failure is the refusal's.

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UITableView.h"

bool aTestsStep([[maybe_unused]] NXUITestDriver& driver, [[maybe_unused]] UITableView* table, NSIndexPath row)
{
#if NX_BY_HAND == 1
    table->tapRow(row);
#elif NX_BY_HAND == 2
    return table->commitDelete(row);
#elif NX_BY_HAND == 3
    table->tapAccessoryButton(row);
#else
    return driver.tapRow(table, row) && driver.deleteRow(table, row);
#endif
    return true;
}
