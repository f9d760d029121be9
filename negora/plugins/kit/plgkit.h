// The plug-in kit: what every file-format plug-in that Negora ships needs around its encoder, linked
// into each plug-in DLL as a static library. It speaks only the published plug-in interface
// (plugin_api.h and the service tables the host hands over) and the Windows API, never Negora's own
// libraries, so a plug-in stays a self-contained DLL.
//
//   kitcheck_  answering flt_CheckSave for a list of extensions
//   kitset_    the plug-in's settings record in the host's permanent state store
//   kitpix_    checking the selected layer, converting its rows of 0xTTRRGGBB pixels (T = transparency)
//   kitmeta_   the mark-up text, the EXIF block and the resolution of the image
//   kitexif_   the camera data inside an EXIF block, for formats that store it as tags of their own
//   kitout_    writing the file safely: a temporary file in the target's folder, then a replace
//
// Every function that can fail returns a plug-in result code (PLUGIN_OKAY or a PLUGIN_ERR_ value)
// and, where the user can act on it, passes a hint to the host through image->set_err_info.
#pragma once

#include "negora/plugins/kit/kitcheck.h"
#include "negora/plugins/kit/kitexif.h"
#include "negora/plugins/kit/kitmeta.h"
#include "negora/plugins/kit/kitout.h"
#include "negora/plugins/kit/kitpix.h"
#include "negora/plugins/kit/kitset.h"
