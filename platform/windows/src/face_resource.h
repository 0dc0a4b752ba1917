/* The design-time face among the server's resources: resources/face.bmp, the 44 x 44
 * picture that IViewObject::Draw paints. Read by the resource script and the C++ sources. */
#ifndef VANDRELCALC_FACE_RESOURCE_H
#define VANDRELCALC_FACE_RESOURCE_H

#define VANDRELCALC_FACE_BITMAP_RESOURCE_ID 30001

#endif
