// The two lookup windows of the library: one instance each, created at library start-up and
// released by LibExit.
#pragma once

class QWidget;

namespace kolva::lookup {

class TF_PesquisaGlobal7;
class TF_PesquisaGlobal7Report;

// The single-select lookup (nullptr before CriaPesquisas and after LiberaPesquisas).
extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
// The multi-select lookup that the report forms' filter panels use.
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;

// Start-up: creates F_PesquisaGlobal7, then F_PesquisaGlobal7Report, both owned by `dono` (may
// be null) and hidden. Creating them again first releases the earlier instances.
void CriaPesquisas(QWidget *dono);

// LibExit: releases F_PesquisaGlobal7, then F_PesquisaGlobal7Report; each variable is emptied
// before its window is destroyed.
void LiberaPesquisas();

} // namespace kolva::lookup
