#include "quillet/generate/gen_target.h"

#include "quillet/generate/macros.h"

CGenTarget::CGenTarget(CGenData* pData, CQLTRunProgress* pProgress)
    : m_pData(pData), m_pProgress(pProgress), m_tNow(QLTNow()) {}

CGenTarget::~CGenTarget() = default;
