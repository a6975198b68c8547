package model

import (
	"example/app/core"
	"example/app/core/svc"
	"gorm.io/gorm"
)

// Empty empty表的Model
type Empty struct {
}

// 配置信息
type EmptyConfig struct {
	Db    string
	Table string
}

// 获取配置
func GetEmptyConfig() EmptyConfig {
	return EmptyConfig{
		Db:    core.UserDb,
		Table: "empty",
	}
}

// 创建新的Model实例
func NewEmptyModel() *gorm.DB {
	return svc.NewDb(GetEmptyConfig().Db).Table(GetEmptyConfig().Table)
}
