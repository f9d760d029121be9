// Resource numbers of hatchbox.
#pragma once

#define IDI_SFX_ICON 101
#define IDR_SFX_SPLASH 103
