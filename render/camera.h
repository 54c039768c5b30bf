// A look-at camera with a perspective lens: its parameters and the matrices
// derived from them.
#pragma once

#include "vecmath.h"

class CCamera {
 public:
  // The setters only store; Update() derives the matrices from what they
  // stored. Call every setter that is to take effect, then Update().
  void SetFrom(const Vector3& from) { m_vFrom = from; }
  void SetLookAt(const Vector3& lookAt) { m_vLookAt = lookAt; }
  void SetUp(const Vector3& up) { m_vUp = up; }
  void SetFovY(float fovY) { m_fFovY = fovY; }  // radians
  void SetAspect(float aspect) { m_fAspect = aspect; }  // width / height
  void SetNear(float zNear) { m_fNear = zNear; }
  void SetFar(float zFar) { m_fFar = zFar; }

  void Update();

  // Carries projection-space points back into the world, as of the last
  // Update(). Always the same address. Read-only: only Update() changes it.
  const Matrix* GetViewProjInv() const { return &m_matViewProjInv; }

 private:
  Matrix m_matView;
  Matrix m_matProj;
  Matrix m_matViewProj;     // m_matView * m_matProj
  Matrix m_matViewProjInv;  // inverse of m_matViewProj
  Vector3 m_vFrom;          // eye position
  Vector3 m_vLookAt;        // point looked at
  Vector3 m_vUp;            // up direction
  float m_fFovY;            // vertical field of view, radians
  float m_fAspect;
  float m_fNear;
  float m_fFar;
};

// The program's one camera, configured by InitScene().
extern CCamera g_camera;
