object RopInst: TRopInst
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsNone
  Caption = 'RopInst'
  ClientHeight = 60
  ClientWidth = 200
  Ctl3D = False
  Font.Color = clBlack
  Font.Height = -17
  Font.Name = 'System'
  Font.Style = [fsBold]
  PixelsPerInch = 96
  Scaled = False
  TextHeight = 20
  OnClose = FormClose
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  OnMouseDown = FormMouseDown
  OnPaint = FormPaint
  object Timer1: TTimer
    Enabled = False
    OnTimer = Timer1Timer
  end
end
