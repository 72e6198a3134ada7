/*
 * Lets the user tick any number of resources from a set in a modal checklist. Each list entry
 * carries its resource pointer in a custom data role, and Checked reads those pointers back in
 * list order. Execute builds the dialog, runs it, and fills the caller's vector only when OK is
 * pressed with at least one entry ticked.
 */
#include "calendar/editors/fResourcePicker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/model/qkResourceLink.h"

namespace cal {
namespace {

// A custom role that holds the resource pointer as an integer.
constexpr int kResourceRole = Qt::UserRole + 1;

}  // namespace

TfrmResourcePicker::TfrmResourcePicker(const IqkResourceSet& resources, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmResourcePicker"));
  setWindowTitle(QStringLiteral("Resource Picker"));
  lbxResources = new QListWidget;
  lbxResources->setObjectName(QStringLiteral("lbxResources"));
  for (int i = 0; i < resources.ResourceCount(); ++i) {
    IqkResource* r = resources.Resource(i);
    // Null resources are skipped, so list rows need not line up with the set's indices.
    if (!r) continue;
    auto* item = new QListWidgetItem(r->Caption(), lbxResources);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // The pointer is wrapped as a quintptr so QVariant can hold it. Checked casts it back to
    // IqkResource*.
    item->setData(kResourceRole, QVariant::fromValue(reinterpret_cast<quintptr>(r)));
  }
  // Distinct mnemonics: S and U.
  btnSelectAll = new QPushButton(QStringLiteral("&Select all"));
  btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
  // Turning off autoDefault keeps Enter bound to OK instead of whichever select button has focus.
  btnSelectAll->setAutoDefault(false);
  btnUnselectAll = new QPushButton(QStringLiteral("&UNSelect all"));
  btnUnselectAll->setObjectName(QStringLiteral("btnUnselectAll"));
  btnUnselectAll->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox;
  btnOk = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // OK and Cancel are wired through the button box's roles to the standard accept and reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(btnUnselectAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
  auto* row = new QHBoxLayout;
  row->addWidget(btnSelectAll);
  row->addWidget(btnUnselectAll);
  row->addStretch();
  auto* root = new QVBoxLayout(this);
  root->addWidget(lbxResources, 1);
  root->addLayout(row);
  root->addWidget(buttons);
  resize(300, 340);
}

void TfrmResourcePicker::CheckAll(bool checked) {
  for (int i = 0; i < lbxResources->count(); ++i)
    lbxResources->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<IqkResource*> TfrmResourcePicker::Checked() const {
  std::vector<IqkResource*> checked;
  for (int i = 0; i < lbxResources->count(); ++i) {
    const QListWidgetItem* item = lbxResources->item(i);
    if (item->checkState() == Qt::Checked)
      checked.push_back(reinterpret_cast<IqkResource*>(item->data(kResourceRole).value<quintptr>()));
  }
  return checked;
}

bool TfrmResourcePicker::Execute(QWidget* parent, const IqkResourceSet& resources, std::vector<IqkResource*>& picked) {
  TfrmResourcePicker picker(resources, parent);
  if (picker.exec() != QDialog::Accepted) return false;
  std::vector<IqkResource*> checked = picker.Checked();
  // Accepting with nothing ticked counts as no choice, and picked is left unchanged.
  if (checked.empty()) return false;
  // The caller's vector is replaced only on success, holding the ticked resources in list order.
  picked = std::move(checked);
  return true;
}

}  // namespace cal
