// ts5_Write as the save pipeline calls it: the thorough compression flag comes from the suite
// configuration, reloaded for every file (0 when the configuration cannot be read).
#include "negora/output/ts5/ts5_write.h"

#include "shared/suite_config.h"

int ts5_Write(LayerEntry* layers, SaveRequest* request, const wchar_t* path) {
  int thorough = 0;
  if (suite_ReadConfig()) {
    const SuiteConfig* config = suite_Config();
    thorough = config && config->thoroughCompress ? 1 : 0;
  }
  return ts5_WriteFile(layers, request, path, thorough);
}
