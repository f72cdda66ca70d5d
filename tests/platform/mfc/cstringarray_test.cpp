/*
 * Checks how CStringArray grows, shrinks, inserts, removes and copies, mostly by comparing a whole
 * array as one line of text. Make builds the starting array from literals, the test edits it, and
 * Joined turns the result into a string with '|' between the elements. Several cases pass the
 * array or one of its own elements as the argument, where moving the storage could spoil the
 * source.
 */
#include "platform/mfc/cstringarray.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/platform/mfc/cstring_printer.h"

namespace {

// The local array is returned by value, which needs CStringArray to have a copy or move
// constructor.
CStringArray Make(std::initializer_list<LPCTSTR> items) {
  CStringArray array;
  for (LPCTSTR item : items) array.Add(item);
  return array;
}

// The elements joined with '|', so a whole array compares in one line.
CString Joined(const CStringArray& array) {
  // Empty elements show as adjacent bars: "a", "b" and two empty ones give "a|b||". An empty array
  // and one holding a single empty string both give "", so tell those apart by size.
  CString result;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    if (i > 0) result += TEXT('|');
    result += array[i];
  }
  return result;
}

TEST(CStringArrayTest, GrowsAndShrinks) {
  CStringArray a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(-1, a.GetUpperBound());
  // Add returns the index of the new element, not the new count.
  EXPECT_EQ(0, a.Add(TEXT("a")));
  EXPECT_EQ(1, a.Add(CString(TEXT("b"))));
  EXPECT_EQ(2, a.GetCount());
  EXPECT_EQ(1, a.GetUpperBound());

  // Growing fills the new places with empty strings; shrinking below drops the tail.
  a.SetSize(4);
  EXPECT_EQ(CString(TEXT("a|b||")), Joined(a));
  a.SetSize(1, 16);
  EXPECT_EQ(CString(TEXT("a")), Joined(a));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(CStringArrayTest, ElementAccess) {
  CStringArray a = Make({TEXT("a"), TEXT("b")});
  a.SetAt(0, TEXT("x"));
  a.ElementAt(1) += TEXT("y");
  a[0] += TEXT("!");
  EXPECT_EQ(CString(TEXT("x!")), a.GetAt(0));
  const CStringArray& constant = a;
  EXPECT_EQ(CString(TEXT("by")), constant[1]);

  // An element of the array added to it survives the growth of the storage.
  for (int i = 0; i < 40; ++i) a.Add(a[0]);
  // a[0] is a reference into the storage that Add may have to move, so the value must be secured
  // first. 2 + 40 elements make 42, the last at index 41.
  EXPECT_EQ(42, a.GetSize());
  EXPECT_EQ(CString(TEXT("x!")), a[41]);
}

TEST(CStringArrayTest, InsertAndRemove) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*edit)(CStringArray&);
    LPCTSTR expected;
  } cases[] = {
      {"insert in the middle", [](CStringArray& a) { a.InsertAt(1, TEXT("x")); }, TEXT("a|x|b|c")},
      {"insert copies", [](CStringArray& a) { a.InsertAt(0, TEXT("x"), 2); }, TEXT("x|x|a|b|c")},
      {"insert at the end", [](CStringArray& a) { a.InsertAt(3, TEXT("x")); }, TEXT("a|b|c|x")},
      {"insert past the end grows", [](CStringArray& a) { a.InsertAt(5, TEXT("x")); }, TEXT("a|b|c|||x")},
      {"insert an own element", [](CStringArray& a) { a.InsertAt(0, a[2], 3); }, TEXT("c|c|c|a|b|c")},
      {"insert an array",
       [](CStringArray& a) {
         CStringArray b = Make({TEXT("1"), TEXT("2")});
         a.InsertAt(1, &b);
       },
       TEXT("a|1|2|b|c")},
      {"insert itself", [](CStringArray& a) { a.InsertAt(1, &a); }, TEXT("a|a|b|c|b|c")},
      {"insert null", [](CStringArray& a) { a.InsertAt(1, static_cast<const CStringArray*>(nullptr)); }, TEXT("a|b|c")},
      {"remove one", [](CStringArray& a) { a.RemoveAt(1); }, TEXT("a|c")},
      {"remove a range", [](CStringArray& a) { a.RemoveAt(0, 2); }, TEXT("c")},
      {"remove to the end", [](CStringArray& a) { a.RemoveAt(1, 2); }, TEXT("a")},
      {"remove nothing at the end", [](CStringArray& a) { a.RemoveAt(3, 0); }, TEXT("a|b|c")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a new a, b, c. Inserting at 5 therefore leaves empty elements at 3
    // and 4 before the new one.
    CStringArray a = Make({TEXT("a"), TEXT("b"), TEXT("c")});
    c.edit(a);
    EXPECT_EQ(CString(c.expected), Joined(a));
  }
}

TEST(CStringArrayTest, AppendAndCopy) {
  CStringArray a = Make({TEXT("a"), TEXT("b")});
  const CStringArray b = Make({TEXT("c")});
  // Append returns the index of the first element it added, which is the old size: 2, then 3.
  // Appending the array to itself must fix the count beforehand, or it would chase its own growing
  // end.
  EXPECT_EQ(2, a.Append(b));
  EXPECT_EQ(3, a.Append(a));
  EXPECT_EQ(CString(TEXT("a|b|c|a|b|c")), Joined(a));

  CStringArray c = Make({TEXT("old")});
  c.Copy(b);
  EXPECT_EQ(CString(TEXT("c")), Joined(c));
  // Copying onto itself must not clear the array before reading it.
  c.Copy(c);
  EXPECT_EQ(CString(TEXT("c")), Joined(c));
  c[0] = TEXT("changed");
  EXPECT_EQ(CString(TEXT("c")), b[0]);
}

TEST(CStringArrayDeathTest, MisuseStopsTheProcess) {
  CStringArray a = Make({TEXT("a")});
  EXPECT_DEATH(a.GetAt(1), "CStringArray::GetAt: index 1");
  EXPECT_DEATH(a[-1], "CStringArray::operator\\[\\]");
  // A range has to lie within the array: index 0 with count 2 reaches past the single element and
  // isn't clamped, unlike CString::Delete.
  EXPECT_DEATH(a.RemoveAt(0, 2), "CStringArray::RemoveAt: count 2");
  EXPECT_DEATH(a.SetSize(-1), "CStringArray::SetSize");
}

}  // namespace
