// B-tree indexes: nodes (udbNode.h), trees (udbBTree.h), and the index items
// and manager of an open dataset (udbIndexManager.h).
#pragma once

#include "udb/udbBTree.h"
#include "udb/udbIndexManager.h"
#include "udb/udbNode.h"
