/*
 * Connects the tools page buttons to their commands, and registers endLearningWalk as a worker
 * stop handler so that a learning walk ends at its next pause.
 */
#include "app/definitions/tools_page.h"

#include "app/core/main_window.h"
#include "app/core/worker_threads.h"
#include "app/definitions/bundle_commands.h"
#include "app/definitions/learning_commands.h"

namespace korvale::app {

void connectToolHandlers() {
  超级按钮EX7->onClick(exportDefinitions);
  超级按钮EX8->onClick(importDefinitions);
  // Each learning button passes its own command row to the same routine.
  超级按钮EX13->onClick([] { learnFromFolder(WhiteFileCommand); });
  超级按钮EX12->onClick([] { learnFromFolder(BlackFileCommand); });
  超级按钮EX14->onClick([] { learnFromFolder(UnlearnCommand); });
  onWorkerStopRequest(endLearningWalk);
}

}  // namespace korvale::app
