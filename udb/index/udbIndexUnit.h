// B-tree indexes: nodes (udbNode.h), trees (udbBTree.h), and the index items
// and manager of an open dataset (udbIndexManager.h).
#pragma once

#include "udb/index/udbBTree.h"
#include "udb/index/udbIndexManager.h"
#include "udb/index/udbNode.h"
