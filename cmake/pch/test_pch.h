// Precompiled for every test executable: the library set plus the test framework.
#include "library_pch.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"
