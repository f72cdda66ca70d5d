/*
 * Keeps the page entries in fixed-size nodes that are only ever appended and filled in order, so
 * that a page index can be split by plain division.
 */
#include "driver/graphics/CPageList.h"

#include <new>

bool CPageList::Start() {
  Clear();
  return AddNode();
}

bool CPageList::AddNode() {
  NodePtr node(static_cast<Node*>(AllocDriverMemory(sizeof(Node), true)));
  if (!node) return false;
  try {
    nodes_.push_back(std::move(node));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

TocPageEntry* CPageList::Add() {
  if (nodes_.empty()) return nullptr;
  if (nodes_.back()->count == kEntriesPerNode && !AddNode()) return nullptr;
  Node& node = *nodes_.back();
  TocPageEntry* entry = &node.entries[node.count++];
  *entry = TocPageEntry{};
  return entry;
}

void CPageList::Clear() { nodes_.clear(); }

DWORD CPageList::Count() const {
  DWORD count = 0;
  for (const auto& node : nodes_) count += node->count;
  return count;
}

const TocPageEntry& CPageList::operator[](DWORD index) const {
  // Works because a node is added only once the last one is full: index 250 is entry 50 of node 2.
  return nodes_[index / kEntriesPerNode]->entries[index % kEntriesPerNode];
}
