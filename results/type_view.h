// The file-type view of the results window: the scanned source as the root,
// the file-type groups that hold files under it, their type folders under
// each group (one per type, and after a deep scan one per type and file-system
// family), and the right-list rows of the groups and of a group's type
// folders. The files of one type folder are listed by
// ListFill::fillTypeFolder.
//
// Left-tree items keep their data in hidden columns: 1 id (root id, group
// code or type-folder id, unsigned), 2 parent id, 5 mark text, 6 "2" (this
// view), 7 level (0 root, 1 group, 2 type folder), 8 EntryFsCode.
#pragma once

#include <QString>
#include <cstdint>

class GlobalApp;
class MyRightTreeWidget;
class QTreeWidget;
class ResultTreeFiller;
class ScanResults;

namespace typeview {

// The view's root: the reserved id of the source's engine and the source's
// EntryFsCode.
struct SourceRoot {
    std::uint32_t id = 2;
    std::uint8_t fsCode = 0;
};
SourceRoot SourceRootOf(const GlobalApp& app);
// The root's caption: the optical drive's, or that of the current drive by
// its kind; empty when there is nothing to name (also for a fixed disk whose
// identity is unknown).
QString SourceCaptionOf(const GlobalApp& app);

// Rebuilds `tree` (the left tree) as the file-type view and enters the
// records of its groups and type folders into the store; `filler` (may be
// null) forgets the folder-tree items it made there. Once per result: the
// window keeps the tree as the view's stored copy.
void BuildSourceTree(QTreeWidget* tree, ResultTreeFiller* filler);
// The right list `list`: one folder row per group of the view's root.
void BuildTypeTree(MyRightTreeWidget* list, std::uint32_t parentId);
// The right list `list`: one folder row per type folder of `groupCode`.
void BuildTypeFolderLevel(MyRightTreeWidget* list, std::uint32_t groupCode);
// The same on the window's left tree and file list.
void BuildSourceTree(ScanResults& window);
void BuildTypeTree(ScanResults& window, std::uint32_t parentId);
void BuildTypeFolderLevel(ScanResults& window, std::uint32_t groupCode);

// Installs the builders above and the type-folder list into the window.
void InstallTypeViewBuilders(ScanResults& window);

} // namespace typeview
