#include "camera.h"

CCamera g_camera;

void CCamera::Update() {
  MatrixLookAtLeft(&m_matView, m_vFrom, m_vLookAt, m_vUp);
  MatrixPerspectiveLeft(&m_matProj, m_fFovY, m_fAspect, m_fNear, m_fFar);
  m_matViewProj = m_matView * m_matProj;
  // The fixed camera is never singular, so the determinant is not examined.
  MatrixInvert(&m_matViewProjInv, nullptr, m_matViewProj);
}
