#include "brand/UBrandSettings.h"

TBrandSettings BrandSettings;
