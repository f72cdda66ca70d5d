// The pages of the document being recorded: one table-of-contents entry per
// page begun, kept in nodes of kEntriesPerNode entries so that a long
// document never moves an entry the device points at.
//
// Entries are zero-filled when added and stay where they are until Clear.
// Allocation failure is an answer (false or null), never an exception.
// One thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "driver/graphics/PoolMemory.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

class CPageList {
 public:
  static constexpr DWORD kEntriesPerNode = 100;

  // Drops every page and allocates the first, empty node; false when memory
  // is short (the list is then empty).
  [[nodiscard]] bool Start();
  // A new zero-filled entry behind the last one (in a new node when the
  // last is full); null when memory is short or Start was not called.
  [[nodiscard]] TocPageEntry* Add();
  // Frees every node.
  void Clear();

  DWORD Count() const;
  size_t NodeCount() const { return nodes_.size(); }
  // The entry of page `index` (0-based, below Count()).
  const TocPageEntry& operator[](DWORD index) const;

  // Calls visit(entries, count) for the used entries of each node, in order.
  template <class Visit>
  bool ForEachNode(Visit visit) const {
    for (const auto& node : nodes_) {
      if (node->count != 0 && !visit(node->entries, node->count)) return false;
    }
    return true;
  }

 private:
  struct Node {
    DWORD count;
    TocPageEntry entries[kEntriesPerNode];
  };
  [[nodiscard]] bool AddNode();

  // Driver memory (PoolMemory.h), nodes and list alike.
  using NodePtr = std::unique_ptr<Node, DriverMemoryDelete>;
  std::vector<NodePtr, DriverAllocator<NodePtr>> nodes_;
};
