/*
 * Keeps a list of registered resource modules and looks resources up in it by number. The public
 * finders differ only in the table they pick from a module; Find does the search, in registration
 * order, so an earlier module wins over a later one with the same id.
 */
#include "platform/gui/Resources.h"

#include <vector>

namespace {

std::vector<const ResourceModule*>& Modules()
{
    // Built on first call, so registrations made by namespace-scope objects find the list ready
    // whatever order those objects are initialised in.
    static std::vector<const ResourceModule*> modules;
    return modules;
}

template <class T> const T* Find(const T* (*table)(const ResourceModule&, UINT&), UINT id)
{
    for (const ResourceModule* module : Modules()) {
        UINT count = 0;
        const T* entries = table(*module, count);
        for (UINT i = 0; i < count; ++i)
            if (entries[i].id == id)
                return &entries[i];
    }
    return nullptr;
}

} // namespace

CResourceRegistration::CResourceRegistration(const ResourceModule& module)
{
    // Only the address is kept, so the module must outlive every lookup.
    Modules().push_back(&module);
}

const DialogResource* AfxFindDialogResource(UINT id)
{
    return Find<DialogResource>([](const ResourceModule& m, UINT& n) { n = m.dialogCount; return m.dialogs; }, id);
}

LPCTSTR AfxFindStringResource(UINT id)
{
    const StringResource* string =
        Find<StringResource>([](const ResourceModule& m, UINT& n) { n = m.stringCount; return m.strings; }, id);
    return string ? string->text : nullptr;
}

const IconResource* AfxFindIconResource(UINT id)
{
    return Find<IconResource>([](const ResourceModule& m, UINT& n) { n = m.iconCount; return m.icons; }, id);
}

const VersionResource* AfxFindVersionResource(UINT id)
{
    return Find<VersionResource>([](const ResourceModule& m, UINT& n) { n = m.versionCount; return m.versions; }, id);
}
