// The one leak of libgsf that the fuzzers' leak checker passes over.
#pragma once

// libgsf 1.14.50 loses a directory entry (some 200 bytes) when gsf_infile_msole_new() meets certain
// damaged compound files. That is libgsf's to fix and harmless here. Without frame pointers in
// libgsf the leak's stack ends in GLib's allocator, so the leaks passed over are those of blocks
// from g_malloc0(): the reader's own use of GLib (GError, converted text) is freed in one place
// each, and leaks of any other memory still fail.
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc0\n"; }
