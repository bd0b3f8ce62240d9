// The catalogue of the host's 16 GPU tests: a code (for "/test3d_name=")
// and the display name shown in the main dialog's list, in list order. The
// table ends with a row whose code is null.
#pragma once

struct TestCatalogEntry {
  const char *code;
  const char *display_name;
};

extern const TestCatalogEntry TestCatalog[];

// Number of rows before the end row (16).
int test_catalog_size();

// The first row whose code equals `code` over 127 characters, or null.
const TestCatalogEntry *find_test_by_code(const char *code);
